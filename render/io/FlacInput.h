#pragma once

#include "AudioInput.h"

/** Opens `file` as a FLAC stream (libFLAC's own decoder, so that a stream of
    unknown length plays to its real end and a cut or damaged one is caught);
    nothing if its bytes are not FLAC. Throws RenderError for a FLAC stream it
    cannot decode. */
std::unique_ptr<AudioInput> openFlacInput (const std::string& file);
