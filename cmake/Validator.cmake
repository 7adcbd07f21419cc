# Steinberg's VST3 validator, built from the SDK sources that scripts/setup.sh
# fetches into .deps/vst3sdk, for the platform of the build that calls
# orvanti_add_vst3_validator (): the Linux build's host tests run the Linux one,
# and the Windows build makes the one tests/windows runs under Wine. It is a
# separate CMake project (ExternalProject, cmake/validator), so the SDK's own
# settings and warnings stay out of this build, and only its `validator` target
# is built: no VSTGUI, no plug-in examples, no other hosts. The function sets
# ORVANTI_VALIDATOR to the program.
include (ExternalProject)

set (ORVANTI_VST3SDK_DIR "${CMAKE_SOURCE_DIR}/.deps/vst3sdk" CACHE PATH
     "VST3 SDK sources for Steinberg's validator (scripts/setup.sh --tests or --windows fetches them)")

# The program that orvanti_add_vst3_validator makes in the build tree
# <buildDir>, for Windows if <forWindows> is true: the SDK writes Windows
# programs to bin/, others to bin/<build type>/.
function (orvanti_vst3_validator_program var buildDir forWindows)
    if (forWindows)
        set (${var} "${buildDir}/vst3-validator/bin/validator.exe" PARENT_SCOPE)
    else()
        set (${var} "${buildDir}/vst3-validator/bin/Release/validator" PARENT_SCOPE)
    endif()
endfunction()

function (orvanti_add_vst3_validator)
    set (binaryDir "${CMAKE_BINARY_DIR}/vst3-validator")
    orvanti_vst3_validator_program (program "${CMAKE_BINARY_DIR}" "${WIN32}")

    set (cacheArgs
        -DCMAKE_BUILD_TYPE:STRING=Release
        -DORVANTI_VST3SDK_DIR:PATH=${ORVANTI_VST3SDK_DIR}
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES:BOOL=OFF
        -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES:BOOL=OFF
        -DSMTG_ENABLE_VSTGUI_SUPPORT:BOOL=OFF
        -DSMTG_RUN_VST_VALIDATOR:BOOL=OFF)
    if (CMAKE_TOOLCHAIN_FILE)
        list (APPEND cacheArgs -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE})
    else()
        list (APPEND cacheArgs -DCMAKE_C_COMPILER:FILEPATH=${CMAKE_C_COMPILER}
                               -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER})
    endif()
    if (CMAKE_CXX_COMPILER_LAUNCHER)
        list (APPEND cacheArgs -DCMAKE_CXX_COMPILER_LAUNCHER:STRING=${CMAKE_CXX_COMPILER_LAUNCHER}
                               -DCMAKE_C_COMPILER_LAUNCHER:STRING=${CMAKE_C_COMPILER_LAUNCHER})
    endif()

    ExternalProject_Add (vst3_validator
        SOURCE_DIR "${CMAKE_SOURCE_DIR}/cmake/validator"
        BINARY_DIR "${binaryDir}"
        CMAKE_CACHE_ARGS ${cacheArgs}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --config Release --target validator
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS "${program}"
        USES_TERMINAL_BUILD TRUE)
    set (ORVANTI_VALIDATOR "${program}" PARENT_SCOPE)
endfunction()
