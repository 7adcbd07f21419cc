# The project's own sources get JUCE's recommended warnings; JUCE's module
# sources, compiled into the same targets, keep their own settings.
get_target_property (ORVANTI_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)

function (orvanti_mark_own_sources)
    # Both scopes: the root's, where the plug-in target lives, and the caller's.
    set_source_files_properties (${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS "${ORVANTI_WARNING_FLAGS};-Werror")
endfunction()

# A target that uses the plug-in's shared code: tests, benchmarks.
function (orvanti_link_shared_code target)
    target_link_libraries (${target} PRIVATE Orvanti)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Orvanti,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Orvanti,COMPILE_DEFINITIONS>)
endfunction()
