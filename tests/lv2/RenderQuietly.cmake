# A render through an LV2 bundle that succeeds prints nothing on stderr: not the
# bundle named by path (which lilv's URI lookup used to call invalid), nor the
# copy the search paths load already (which lilv used to reload with a warning).
#   cmake -D RENDER=<orvanti-render> -D LV2=<bundle> -D HOME_COPY=<bundle> -D OUT=<folder> -P RenderQuietly.cmake
file (REMOVE_RECURSE "${OUT}")
file (MAKE_DIRECTORY "${OUT}")
foreach (bundle "${LV2}" "${HOME_COPY}")
    execute_process (COMMAND "${RENDER}" --demo --demo-bars 1 --plugin "${bundle}" "${OUT}/demo.wav"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    file (REMOVE "${OUT}/demo.wav")
    if (NOT result EQUAL 0)
        message (FATAL_ERROR "rendering through ${bundle} failed (${result}):\n${output}\n${errors}")
    endif()
    if (NOT errors STREQUAL "")
        message (FATAL_ERROR "rendering through ${bundle} succeeded but printed on stderr:\n${errors}")
    endif()
endforeach()
