# cmake -D BUNDLE=<The Orvanti.lv2> -D PRESETS=<folder of presets.ttl and manifest-presets.ttl> -P Lv2FactoryPresets.cmake
# Puts the factory presets into the bundle: presets.ttl beside the manifest, and
# the manifest's entries for them. JUCE's helper lists one preset per program,
# here the single unnamed one, which hosts would show as a preset without a
# name: it goes.
set (manifest "${BUNDLE}/manifest.ttl")
set (marker "# The factory presets (presets.ttl)\n")
file (READ "${manifest}" text)
string (REGEX REPLACE "<[^>\n]*:preset[0-9]+>\n\ta pset:Preset ;\n[^\n]*\n[^\n]*\n[^\n]*\n\n?" "" text "${text}")
string (FIND "${text}" "${marker}" at)
if (NOT at EQUAL -1)
    string (SUBSTRING "${text}" 0 ${at} text) # a run that did not follow a new manifest
endif()
string (STRIP "${text}" text)
file (READ "${PRESETS}/manifest-presets.ttl" entries)
file (WRITE "${manifest}" "${text}\n\n${marker}${entries}")
file (COPY_FILE "${PRESETS}/presets.ttl" "${BUNDLE}/presets.ttl" ONLY_IF_DIFFERENT)
