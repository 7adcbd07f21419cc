# The LV2 bundle and the Standalone app, built beside the VST3 from the same
# shared code where ORVANTI_FORMATS lists them (Linux, outside the sanitizer
# build).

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

if (TARGET Orvanti_Standalone)
    # The app's audio device window and JACK/ALSA devices; only this build
    # compiles them into the shared code.
    target_link_libraries (Orvanti PRIVATE juce::juce_audio_utils juce::juce_audio_devices)
    target_compile_definitions (Orvanti PRIVATE JUCE_JACK=1)

    # juce_audio_utils brings the audio formats into the app's link.
    include ("${CMAKE_CURRENT_LIST_DIR}/SystemCodecs.cmake")
    target_link_libraries (Orvanti_Standalone PRIVATE PkgConfig::ORVANTI_CODECS)

    # The app itself: JUCE's standalone window with the plug-in's own start-up.
    set (ORVANTI_STANDALONE_SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/OrvantiStandaloneApp.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/OrvantiStandaloneWindow.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/CommandLine.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/DisplayCheck.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/BoundedRead.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/PresetsFolder.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/SettingsFileCheck.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/SettingsStore.cpp"
        "${CMAKE_CURRENT_LIST_DIR}/../standalone/WindowIcon.cpp")
    target_sources (Orvanti_Standalone PRIVATE ${ORVANTI_STANDALONE_SOURCES})
    orvanti_mark_own_sources (${ORVANTI_STANDALONE_SOURCES})
    # The window's icon is the product icon the packages install.
    juce_add_binary_data (orvanti_window_icon HEADER_NAME OrvantiIcon.h NAMESPACE OrvantiIcon
        SOURCES "${CMAKE_CURRENT_LIST_DIR}/../packaging/the-orvanti.svg")
    target_link_libraries (Orvanti_Standalone PRIVATE orvanti_window_icon)
    # The app's own main() answers --help and checks the display before JUCE starts.
    target_compile_definitions (Orvanti_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1 JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)

    set (ORVANTI_STANDALONE_APP "$<TARGET_FILE:Orvanti_Standalone>")
endif()
