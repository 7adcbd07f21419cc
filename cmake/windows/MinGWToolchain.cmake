# Cross-compiles for 64-bit Windows with Debian 12's MinGW-w64 GCC (package
# g++-mingw-w64-x86-64-posix) against the Windows headers and C runtime of
# mingw-w64 14 that scripts/setup.sh unpacks into .deps/windows/mingw; the
# system's own mingw-w64 10 lacks interfaces JUCE 8 uses. Extra flags belong in
# CMAKE_<LANG>_FLAGS_<CONFIG> or target options: CMAKE_<LANG>_FLAGS given on the
# command line would replace the _INIT flags set here.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR AMD64)

get_filename_component (ORVANTI_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../.deps/windows" ABSOLUTE)
set (ORVANTI_MINGW_PREFIX "${ORVANTI_WINDOWS_DEPS}/mingw/usr/x86_64-w64-mingw32")
# zlib, libpng and libjpeg: a prefix of their own, so that find_package never
# puts the mingw include folder ahead of libstdc++'s.
set (ORVANTI_WINDOWS_PREFIX "${ORVANTI_WINDOWS_DEPS}/prefix")

if (NOT EXISTS "${ORVANTI_MINGW_PREFIX}/include/windows.h")
    message (FATAL_ERROR "No mingw-w64 headers in ${ORVANTI_MINGW_PREFIX}: run scripts/setup.sh --windows")
endif()

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# GCC's own include folders in its default order (libstdc++'s #include_next
# relies on it), then the private Windows headers in place of the system's.
execute_process (COMMAND "${CMAKE_CXX_COMPILER}" -xc++ -E -v -
                 INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE gccOutput)
string (REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" gccOutput "${gccOutput}")
string (REGEX REPLACE "\n +" ";" gccIncludes "${CMAKE_MATCH_1}")
set (cxxIncludes "-nostdinc")
set (cIncludes "-nostdinc")
foreach (dir IN LISTS gccIncludes)
    string (STRIP "${dir}" dir)
    get_filename_component (dir "${dir}" ABSOLUTE)
    if (dir STREQUAL "" OR dir MATCHES "/x86_64-w64-mingw32/include$")
        continue()
    endif()
    string (APPEND cxxIncludes " -isystem ${dir}")
    if (NOT dir MATCHES "/include/c\\+\\+")
        string (APPEND cIncludes " -isystem ${dir}")
    endif()
endforeach()
if (NOT cIncludes MATCHES "isystem")
    message (FATAL_ERROR "Cannot read ${CMAKE_CXX_COMPILER}'s include folders")
endif()

set (CMAKE_C_FLAGS_INIT "${cIncludes} -isystem ${ORVANTI_MINGW_PREFIX}/include")
set (CMAKE_CXX_FLAGS_INIT "${cxxIncludes} -isystem ${ORVANTI_MINGW_PREFIX}/include")
set (CMAKE_RC_FLAGS_INIT "-I ${ORVANTI_MINGW_PREFIX}/include")

# The private CRT's start files and libraries, and everything static: the
# module needs no libstdc++, libgcc or winpthread DLL.
foreach (kind EXE SHARED MODULE)
    set (CMAKE_${kind}_LINKER_FLAGS_INIT "-B${ORVANTI_MINGW_PREFIX}/lib/ -L${ORVANTI_MINGW_PREFIX}/lib -static")
endforeach()

set (CMAKE_FIND_ROOT_PATH "${ORVANTI_WINDOWS_PREFIX}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Build steps that run a Windows program (JUCE's VST3 helper writing
# moduleinfo.json) and the tests run it under Wine.
set (CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wine")
