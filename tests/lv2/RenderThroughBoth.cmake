# The renderer loads the LV2 bundle as well as the VST3 one, by what the path
# holds, and the demo comes out the same file through both.
#   cmake -D RENDER=<orvanti-render> -D LV2=<bundle> -D VST3=<bundle> -D OUT=<folder> -P RenderThroughBoth.cmake
# Each run renders afresh: the renderer keeps an existing file unless told otherwise.
file (REMOVE_RECURSE "${OUT}")
file (MAKE_DIRECTORY "${OUT}")
foreach (format LV2 VST3)
    execute_process (COMMAND "${RENDER}" --demo --plugin "${${format}}" --set step3=Stutter --set rate=1/32 "${OUT}/demo-${format}.wav"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "rendering through the ${format} bundle failed (${result}):\n${output}\n${errors}")
    endif()
    message (STATUS "${format}: ${output}")
endforeach()

execute_process (COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/demo-LV2.wav" "${OUT}/demo-VST3.wav" RESULT_VARIABLE different)
if (different)
    message (FATAL_ERROR "the demo rendered through the LV2 differs from the VST3's")
endif()
