# The VST3 module built with MinGW-w64 (MinGWToolchain.cmake, beside this file).
#
# Debian's JUCE source has no bundled zlib, libpng or libjpeg: the static
# builds that scripts/setup.sh --windows makes for Windows stand in for them.
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
target_link_libraries (Orvanti PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
# Debian's juce_core links zlib by its bare name, z.
target_link_directories (Orvanti PUBLIC "${ORVANTI_WINDOWS_PREFIX}/lib")

# Release modules ship stripped (14.9 MB with symbols, 8.2 MB without).
target_link_options (Orvanti_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
