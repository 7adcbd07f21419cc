# The Windows module's version resource and manifest: Orvanti.rc and
# Orvanti.manifest, beside this file. JUCE's generated resource script includes the file that
# JUCE_USER_DEFINED_RC_FILE names in place of its own content. The definitions
# go on that script alone, and MinGW's windres hands them to its preprocessor
# through a shell, so they are quoted once more there. The linker writes no
# manifest of its own, so the resource's is the only one.
#   orvanti_add_windows_resources (<shared-code target> <module target>)
function (orvanti_add_windows_resources sharedCode module)
    set (resources "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
    set (rcQuote "\"")
    if (MINGW)
        set (rcQuote "\\\"")
    endif()
    get_target_property (generatedSources ${sharedCode} JUCE_GENERATED_SOURCES_DIRECTORY)
    set_source_files_properties ("${generatedSources}/${sharedCode}_resources.rc" DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES
        COMPILE_DEFINITIONS "JUCE_USER_DEFINED_RC_FILE=${rcQuote}${resources}/Orvanti.rc${rcQuote};ORVANTI_MANIFEST_FILE=${rcQuote}${resources}/Orvanti.manifest${rcQuote}"
        OBJECT_DEPENDS "${resources}/Orvanti.rc;${resources}/Orvanti.manifest")
    if (MSVC)
        target_link_options (${module} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
