# The renderer loads the LV2 bundle as well as the VST3 one, by what the path
# holds, and the demo comes out the same file through both. The LV2's module that
# the renderer loads is the one in the bundle given, whatever other copy is
# installed: the dynamic loader names every file it loads (LD_DEBUG=files).
#   cmake -D RENDER=<orvanti-render> -D LV2=<bundle> -D VST3=<bundle> -D OUT=<folder> -P RenderThroughBoth.cmake
# Each run renders afresh: the renderer keeps an existing file unless told otherwise.
file (REMOVE_RECURSE "${OUT}")
file (MAKE_DIRECTORY "${OUT}")
foreach (format LV2 VST3)
    execute_process (COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files
                             "${RENDER}" --demo --plugin "${${format}}" --set step3=Stutter --set rate=1/32 "${OUT}/demo-${format}.wav"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "rendering through the ${format} bundle failed (${result}):\n${output}\n${errors}")
    endif()
    message (STATUS "${format}: ${output}")
    if (format STREQUAL "LV2")
        get_filename_component (bundleName "${LV2}" NAME_WE)
        get_filename_component (module "${LV2}/lib${bundleName}.so" ABSOLUTE)
        string (REGEX MATCHALL "file=/[^\n;[]*/lib${bundleName}\\.so \\[[0-9]+\\]" loaded "${errors}")
        list (TRANSFORM loaded REPLACE "^file=(.*) \\[[0-9]+\\]$" "\\1")
        list (REMOVE_DUPLICATES loaded)
        if (NOT loaded STREQUAL module)
            message (FATAL_ERROR "the renderer did not load the LV2 module of ${LV2} alone; the dynamic loader's files: ${loaded}")
        endif()
    endif()
endforeach()

execute_process (COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/demo-LV2.wav" "${OUT}/demo-VST3.wav" RESULT_VARIABLE different)
if (different)
    message (FATAL_ERROR "the demo rendered through the LV2 differs from the VST3's")
endif()
