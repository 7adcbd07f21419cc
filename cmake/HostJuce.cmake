# A host-side JUCE build, separate from the plug-in's: VST3 and LV2 hosting,
# audio formats and graphics, for the host tests and the offline renderer.
add_library (orvanti_host_juce STATIC)

target_link_libraries (orvanti_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_utils
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions (orvanti_host_juce
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0)

# Consumers include the module headers directly and need the same settings.
target_include_directories (orvanti_host_juce INTERFACE $<TARGET_PROPERTY:orvanti_host_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (orvanti_host_juce INTERFACE $<TARGET_PROPERTY:orvanti_host_juce,COMPILE_DEFINITIONS>)

# juce_add_plugin and the other JUCE target functions link the system image
# libraries themselves (Debian's JUCE uses libpng/libjpeg); a plain library must.
if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries (orvanti_host_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
