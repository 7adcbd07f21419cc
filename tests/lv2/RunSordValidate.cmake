# Runs sord_validate over the bundle's Turtle with the LV2 schemas and holds
# its findings against the allow-list of those JUCE's LV2 helper writes.
#   cmake -D SORD_VALIDATE=<program> -D SCHEMAS=<folder> -D BUNDLE=<bundle>
#         -D ALLOWED=<list file> -D REPORT=<file to write> -P RunSordValidate.cmake
# A finding not on the list fails; a listed one that no longer appears is
# reported (a newer JUCE may mend it) and the list should lose it.

file (GLOB_RECURSE schemaFiles "${SCHEMAS}/*.ttl")
file (GLOB bundleFiles "${BUNDLE}/*.ttl")
list (SORT schemaFiles)
if (NOT schemaFiles)
    message (FATAL_ERROR "no LV2 schemas in ${SCHEMAS} (Debian package lv2-dev)")
endif()
if (NOT bundleFiles)
    message (FATAL_ERROR "no Turtle in ${BUNDLE}")
endif()

# Read back line by line from a file: file (STRINGS) keeps each line one list item.
execute_process (COMMAND "${SORD_VALIDATE}" ${schemaFiles} ${bundleFiles}
    OUTPUT_FILE "${REPORT}"
    ERROR_FILE "${REPORT}"
    RESULT_VARIABLE exitCode)
if (NOT exitCode MATCHES "^[0-9]+$")
    message (FATAL_ERROR "cannot run ${SORD_VALIDATE}: ${exitCode} (Debian package sordi)")
endif()
file (READ "${REPORT}" report)
file (STRINGS "${REPORT}" lines)

# Each finding: "error: <message>" then its subject, predicate and object on
# indented lines. Blank node labels change from run to run: they become "_:".
set (findings "")
set (current "")
set (summary "")
foreach (line IN LISTS lines)
    if (line MATCHES "^error: (.*)$")
        if (current)
            list (APPEND findings "${current}")
        endif()
        set (current "${CMAKE_MATCH_1}")
    elseif (line MATCHES "^Found ([0-9]+) errors")
        set (summary "${CMAKE_MATCH_1}")
    elseif (current AND line MATCHES "^[ \t]+([^ \t].*)$")
        set (field "${CMAKE_MATCH_1}")
        if (field MATCHES "^b[0-9]+$")
            set (field "_:")
        endif()
        string (APPEND current " | ${field}")
    endif()
endforeach()
if (current)
    list (APPEND findings "${current}")
endif()

file (STRINGS "${ALLOWED}" allowedLines)
set (allowed "")
foreach (line IN LISTS allowedLines)
    if (NOT line MATCHES "^#" AND NOT line STREQUAL "")
        list (APPEND allowed "${line}")
    endif()
endforeach()

list (LENGTH findings numFindings)
message (STATUS "sord_validate: ${numFindings} findings (it counts ${summary}), exit code ${exitCode}")

set (problems "")
if (summary STREQUAL "" AND NOT numFindings EQUAL 0)
    list (APPEND problems "no summary line: sord_validate did not finish")
elseif (NOT summary STREQUAL "" AND NOT summary EQUAL numFindings)
    list (APPEND problems "sord_validate counts ${summary} errors, ${numFindings} were read")
endif()
set (newFindings ${findings})
set (goneFindings ${allowed})
if (allowed)
    list (REMOVE_ITEM newFindings ${allowed})
endif()
if (findings)
    list (REMOVE_ITEM goneFindings ${findings})
endif()
list (TRANSFORM newFindings PREPEND "new finding: ")
list (APPEND problems ${newFindings})
list (JOIN goneFindings "\n  " gone)
if (goneFindings)
    message (STATUS "no longer found (drop them from the list):\n  ${gone}")
endif()

if (problems)
    string (REPLACE ";" "\n  " problems "${problems}")
    message (FATAL_ERROR "sord_validate:\n  ${problems}\n\nFull output:\n${report}")
endif()
