# The LV2 bundle, built beside the VST3 from the same shared code where
# ORVANTI_FORMATS lists it (Linux, outside the sanitizer build); the Standalone
# app is standalone/'s.

if (TARGET Orvanti_LV2)
    # Debian's JUCE defines JucePlugin_LV2URI as the product name unless it is
    # defined before the LV2 client reads JUCE's generated value, and the client
    # refuses a URI without a scheme: state the plug-in's own URI here.
    get_target_property (ORVANTI_LV2URI Orvanti JUCE_LV2URI)
    target_compile_definitions (Orvanti PUBLIC "JucePlugin_LV2URI=\"${ORVANTI_LV2URI}\"")

    # As for the VST3: only the LV2 entry points leave the module.
    target_link_options (Orvanti_LV2 PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/lv2-exports.map")
    set_property (TARGET Orvanti_LV2 APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/lv2-exports.map")

    # JUCE's helper writes the bundle's Turtle after the link (a POST_BUILD step
    # added by juce_add_plugin, so it runs before this one). The vendor has no
    # web or e-mail address, which the helper would write as empty IRIs.
    # It also names no plug-in class: the LV2 counterpart of the VST3's
    # "Fx|Modulation" is lv2:ModulatorPlugin. Its version numbers are made
    # release numbers.
    add_custom_command (TARGET Orvanti_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -D "TURTLE=$<TARGET_FILE_DIR:Orvanti_LV2>/dsp.ttl"
                -P "${CMAKE_CURRENT_LIST_DIR}/Lv2DropEmptyAddresses.cmake"
        COMMAND "${CMAKE_COMMAND}" -D "TURTLE=$<TARGET_FILE_DIR:Orvanti_LV2>/dsp.ttl" -D "CLASS=lv2:ModulatorPlugin"
                -P "${CMAKE_CURRENT_LIST_DIR}/Lv2PluginClass.cmake"
        COMMAND "${CMAKE_COMMAND}" -D "TURTLE=$<TARGET_FILE_DIR:Orvanti_LV2>/dsp.ttl" -D "VERSION=${PROJECT_VERSION}"
                -P "${CMAKE_CURRENT_LIST_DIR}/Lv2ReleaseVersion.cmake"
        VERBATIM)

    set (ORVANTI_LV2_BUNDLE "$<TARGET_FILE_DIR:Orvanti_LV2>")
endif()
