# The project builds against JUCE with its own small patches (patches/juce/):
# scripts/setup.sh applies them to the fetched tree. A tree given through
# ORVANTI_JUCE_DIR must carry them too, or the build would silently lose what
# they mend: each patch must reverse-apply cleanly, else configuration stops.
find_program (ORVANTI_PATCH_PROGRAM patch)
file (GLOB ORVANTI_JUCE_PATCHES "${CMAKE_CURRENT_LIST_DIR}/../patches/juce/*.patch")
list (SORT ORVANTI_JUCE_PATCHES)

if (ORVANTI_JUCE_PATCHES AND NOT ORVANTI_PATCH_PROGRAM)
    message (FATAL_ERROR "The 'patch' program is needed to check the JUCE tree for the project's patches")
endif()

set (ORVANTI_MISSING_JUCE_PATCHES "")
foreach (patchFile IN LISTS ORVANTI_JUCE_PATCHES)
    execute_process (
        COMMAND "${ORVANTI_PATCH_PROGRAM}" -d "${ORVANTI_JUCE_DIR}" -p1 -R --dry-run -s -f -i "${patchFile}"
        RESULT_VARIABLE patchResult
        OUTPUT_QUIET ERROR_QUIET)
    if (NOT patchResult EQUAL 0)
        get_filename_component (patchName "${patchFile}" NAME)
        list (APPEND ORVANTI_MISSING_JUCE_PATCHES "${patchName}")
    endif()
endforeach()

if (ORVANTI_MISSING_JUCE_PATCHES)
    list (JOIN ORVANTI_MISSING_JUCE_PATCHES ", " missingList)
    message (FATAL_ERROR
        "The JUCE tree at ${ORVANTI_JUCE_DIR} lacks the project's patches: ${missingList}. "
        "Apply them (patch -d <JUCE> -p1 < patches/juce/<name>), or run scripts/setup.sh and use its tree.")
endif()
