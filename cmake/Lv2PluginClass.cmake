# cmake -D TURTLE=<dsp.ttl> -D CLASS=<lv2 class, e.g. lv2:ModulatorPlugin> -P Lv2PluginClass.cmake
# JUCE's helper writes the plug-in only as an lv2:Plugin, so hosts file it under
# no class; this adds the class the VST3's category corresponds to.
file (READ "${TURTLE}" text)
if (text MATCHES "\ta lv2:Plugin , ${CLASS} ;\n")
    return() # already there (an incremental build that did not rewrite the file)
endif()
string (FIND "${text}" "\ta lv2:Plugin ;\n" at)
if (at EQUAL -1)
    message (FATAL_ERROR "Lv2PluginClass: no plug-in declaration in ${TURTLE}")
endif()
string (REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , ${CLASS} ;\n" text "${text}")
file (WRITE "${TURTLE}" "${text}")
