# Runs Steinberg's validator on the bundle and reads its report.
#   cmake -D VALIDATOR=<program> -D BUNDLE=<bundle> [-D LAUNCHER=<program>] -P RunValidator.cmake
# LAUNCHER, if given, runs the validator (Wine, for the Windows one: see
# tests/windows).
# Every test must pass except "Scan Programs": it flags the name of the single
# program, which is empty by design. Any other failure, a crash or a report
# that does not add up fails this test.

set (allowedFailure "Scan Programs")

# The bundle path may come as <module folder>/../..: the validator wants it plain.
get_filename_component (BUNDLE "${BUNDLE}" ABSOLUTE)

execute_process (COMMAND ${LAUNCHER} "${VALIDATOR}" "${BUNDLE}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE exitCode)

# CMake lists split on ";" and treat square brackets specially: map both away
# before splitting the report into lines.
string (REPLACE ";" "," text "${output}")
string (REPLACE "\r" "" text "${text}") # Windows line ends, under Wine
string (REPLACE "[" "<" text "${text}")
string (REPLACE "]" ">" text "${text}")
string (REPLACE "\n" ";" lines "${text}")

set (current "")
set (passed "")
set (failed "")
set (errorLines "")
set (resultLine "")
foreach (line IN LISTS lines)
    if (line STREQUAL "<Succeeded>")
        list (APPEND passed "${current}")
    elseif (line MATCHES "^<X+ Failed>$")
        list (APPEND failed "${current}")
    elseif (line MATCHES "^<(.+)>$")
        set (current "${CMAKE_MATCH_1}")
    elseif (line MATCHES "^ERROR:")
        list (APPEND errorLines "${current}: ${line}")
    elseif (line MATCHES "^Result: ([0-9]+) tests passed, ([0-9]+) tests failed")
        set (resultLine "${line}")
        set (reportedPassed "${CMAKE_MATCH_1}")
        set (reportedFailed "${CMAKE_MATCH_2}")
    endif()
endforeach()

list (LENGTH passed numPassed)
list (LENGTH failed numFailed)
message (STATUS "validator: ${numPassed} passed, ${numFailed} failed (${failed}); exit code ${exitCode}")
foreach (e IN LISTS errorLines)
    message (STATUS "  ${e}")
endforeach()

set (problems "")
if (resultLine STREQUAL "")
    list (APPEND problems "no result line: the validator did not finish")
elseif (NOT reportedPassed EQUAL numPassed OR NOT reportedFailed EQUAL numFailed)
    list (APPEND problems "\"${resultLine}\" does not match the ${numPassed} passed and ${numFailed} failed tests read")
endif()
if (numPassed EQUAL 0)
    list (APPEND problems "no test passed")
endif()
foreach (name IN LISTS failed)
    if (NOT name STREQUAL allowedFailure)
        list (APPEND problems "test \"${name}\" failed")
    endif()
endforeach()
foreach (e IN LISTS errorLines)
    if (NOT e MATCHES "^${allowedFailure}: ")
        list (APPEND problems "error outside \"${allowedFailure}\": ${e}")
    endif()
endforeach()

if (problems)
    string (REPLACE ";" "\n  " problems "${problems}")
    message (FATAL_ERROR "validator:\n  ${problems}\n\nFull output:\n${output}\n${errors}")
endif()
