# cmake -D TURTLE=<dsp.ttl> -D VERSION=<major.minor.patch> -P Lv2ReleaseVersion.cmake
# JUCE's helper writes the version's second and third numbers as the LV2
# minor and micro versions (0 and 0 for 2.0.0), and LV2 hosts read a zero or
# odd minor version as a development release. The one mapping to release
# numbers: minor = 2 x (100 x major + minor), micro = 2 x patch (400 and 0 for 2.0.0).
if (NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message (FATAL_ERROR "Lv2ReleaseVersion: ${VERSION} is not major.minor.patch")
endif()
math (EXPR lv2Minor "2 * (100 * ${CMAKE_MATCH_1} + ${CMAKE_MATCH_2})")
math (EXPR lv2Micro "2 * ${CMAKE_MATCH_3}")
file (READ "${TURTLE}" text)
string (REGEX REPLACE "\tlv2:minorVersion [0-9]+ ;\n\tlv2:microVersion [0-9]+ ;\n"
        "\tlv2:minorVersion ${lv2Minor} ;\n\tlv2:microVersion ${lv2Micro} ;\n" newText "${text}")
if (NOT newText MATCHES "\tlv2:minorVersion ${lv2Minor} ;\n")
    message (FATAL_ERROR "Lv2ReleaseVersion: no plug-in version in ${TURTLE}")
endif()
if (NOT newText STREQUAL text)
    file (WRITE "${TURTLE}" "${newText}")
endif()
