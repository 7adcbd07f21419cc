# cmake -D TURTLE=<dsp.ttl> -P Lv2DropEmptyAddresses.cmake
# Removes the maintainer's foaf:homepage and foaf:mbox when they are empty IRIs
# ("<>", which Turtle reads as the file itself): an empty vendor address is
# left out, not written as a wrong one.
file (READ "${TURTLE}" text)
string (REGEX REPLACE "[ \t]*foaf:(homepage|mbox) <> ;\n" "" cleaned "${text}")
if (NOT cleaned STREQUAL text)
    file (WRITE "${TURTLE}" "${cleaned}")
endif()
