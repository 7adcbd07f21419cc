# Steinberg's VST3 validator, built from the SDK sources that scripts/setup.sh
# fetches into .deps/vst3sdk. It is a separate CMake project (ExternalProject),
# so the SDK's own settings and warnings stay out of this build, and only its
# `validator` target is built: no VSTGUI, no plug-in examples, no other hosts.
# ORVANTI_VALIDATOR names the program when the SDK is there.

set (ORVANTI_VST3SDK_DIR "${CMAKE_CURRENT_SOURCE_DIR}/.deps/vst3sdk" CACHE PATH
     "VST3 SDK sources for Steinberg's validator (scripts/setup.sh fetches them)")

unset (ORVANTI_VALIDATOR)

if (EXISTS "${ORVANTI_VST3SDK_DIR}/CMakeLists.txt" AND NOT ORVANTI_SANITIZE)
    include (ExternalProject)

    set (validatorBuildDir "${CMAKE_BINARY_DIR}/vst3-validator")
    set (ORVANTI_VALIDATOR "${validatorBuildDir}/bin/Release/validator${CMAKE_EXECUTABLE_SUFFIX}")

    set (validatorCacheArgs
        -DCMAKE_BUILD_TYPE:STRING=Release
        -DCMAKE_C_COMPILER:FILEPATH=${CMAKE_C_COMPILER}
        -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES:BOOL=OFF
        -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES:BOOL=OFF
        -DSMTG_ENABLE_VSTGUI_SUPPORT:BOOL=OFF
        -DSMTG_RUN_VST_VALIDATOR:BOOL=OFF)
    if (CMAKE_CXX_COMPILER_LAUNCHER)
        list (APPEND validatorCacheArgs -DCMAKE_CXX_COMPILER_LAUNCHER:STRING=${CMAKE_CXX_COMPILER_LAUNCHER}
                                        -DCMAKE_C_COMPILER_LAUNCHER:STRING=${CMAKE_C_COMPILER_LAUNCHER})
    endif()

    ExternalProject_Add (vst3_validator
        SOURCE_DIR "${ORVANTI_VST3SDK_DIR}"
        BINARY_DIR "${validatorBuildDir}"
        CMAKE_CACHE_ARGS ${validatorCacheArgs}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --config Release --target validator
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS "${ORVANTI_VALIDATOR}"
        USES_TERMINAL_BUILD TRUE)
endif()
