#pragma once

#include <cstddef>

/** A check of a state block before the framework's XML reader sees it. Blocks come from
    project and preset files, which are shared: the reader recurses once per nesting level,
    expands a document type's entities without bound, and grows faster than the text on
    some shapes, so a small hostile block could crash or freeze the host. A block this
    plug-in writes is under a kilobyte, two levels deep and has no document type; anything
    far from that is refused here, in linear time and without allocating. */
namespace StateBlockGuard
{
/** Larger blocks are refused unread: far above what the state ever needs, yet small
    enough that the framework reads even the worst text of this size in well under a
    second. */
constexpr int maxBlockSize = ORVANTI_STATE_MAX_BYTES;

/** Elements nested deeper than this are refused (the state tree has two levels). */
constexpr int maxNestingDepth = 16;

/** True when the framework may parse the block: within the size limit, its text (the
    bytes getXmlFromBinary reads) valid UTF-8 and well formed up to the end of its root
    element, which comes first (after an optional XML declaration, comments and ASCII
    space), no deeper than the limit, with quoted attribute values, no document type or
    other markup declaration, no entity references beyond the five predefined ones and
    numeric character references, and no character outside ASCII except in attribute
    values, character data, comments and CDATA. A block with no text is harmless (nothing
    is read from it) and passes. */
bool mayParse (const void* data, int sizeInBytes);

/** The same check for an XML text of `length` bytes (a settings file, say): true when
    the framework's reader may parse it. */
bool mayParseText (const char* text, size_t length);

/** True when `length` bytes of text are exactly what juce::MemoryBlock::toBase64Encoding
    writes for a block within the size limit: a plain decimal byte count, '.', and as many
    characters of the framework's base64 alphabet as that count needs. The framework's
    decoder allocates whatever the count says, before it reads a character. */
bool mayDecodeBase64 (const char* text, size_t length);
} // namespace StateBlockGuard
