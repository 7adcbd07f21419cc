# Debian's JUCE has no bundled codecs: wherever JUCE's audio formats are linked
# (the renderer and its tests, the Standalone app), FLAC and Ogg Vorbis come from
# the system libraries, as the one target PkgConfig::ORVANTI_CODECS.
if (NOT TARGET PkgConfig::ORVANTI_CODECS)
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (ORVANTI_CODECS REQUIRED IMPORTED_TARGET GLOBAL flac vorbis vorbisenc vorbisfile ogg)
endif()
