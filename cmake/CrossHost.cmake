# The raw VST3 hosts of the tests, on the SDK's interface headers that JUCE
# carries. orvanti-cross-host renders through a module without JUCE's hosting:
# the Linux build makes it for the Linux bundle and the Windows build for the
# Windows one, from the same sources, and tests/windows compares the two.
set (ORVANTI_VST3_SDK_HEADERS "${ORVANTI_JUCE_DIR}/modules/juce_audio_processors/format_types/VST3_SDK")

function (orvanti_add_cross_host)
    set (sources "${CMAKE_SOURCE_DIR}/tests/windows/CrossHost.cpp")
    add_executable (orvanti-cross-host ${sources})
    orvanti_mark_own_sources (${sources})
    target_include_directories (orvanti-cross-host PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_include_directories (orvanti-cross-host SYSTEM PRIVATE "${ORVANTI_VST3_SDK_HEADERS}")
    target_link_libraries (orvanti-cross-host PRIVATE ${CMAKE_DL_LIBS})
endfunction()
