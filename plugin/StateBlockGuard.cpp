#include "StateBlockGuard.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace StateBlockGuard
{
namespace
{
    /** Walks an XML text the way the framework's reader does, as far as nesting, comments,
        CDATA, processing instructions, quoted attribute values and entities go, and
        accepts it only when it has walked the whole root element. Wherever the two could
        part ways the text is refused rather than skipped, so the depth counted here is
        never below the depth the reader reaches.

        The reader's idea of white space and of a letter follows the C library's locale
        (iswspace, iswalnum), which GTK and Qt hosts set to the user's: there U+3000 and
        U+2028 are space, and in the C locale they are not. So outside attribute values,
        character data, comments, CDATA and processing instructions, whose ends are ASCII
        for both, only ASCII is accepted: any other character refuses the text, in every
        locale alike. */
    class TextWalker
    {
    public:
        TextWalker (const char* textIn, size_t sizeIn)
            : text (textIn)
            , size (sizeIn)
        {
        }

        bool isSafe() noexcept
        {
            // Before the root the reader skips space, comments and processing instructions
            // (the XML declaration among them), then takes a document type, then the root.
            if (! skipSpace() || at (pos) != '<')
                return false; // no root element, or space of a kind only some locales skip

            if (at (pos + 1) == '!')
                return false; // a document type, or markup the reader cannot take

            for (int depth = 0;;)
            {
                switch (readStartTag())
                {
                    case Tag::opened:
                        if (++depth > maxNestingDepth)
                            return false;
                        break;
                    case Tag::closedItself:
                        break;
                    case Tag::refused:
                        return false;
                }

                if (depth == 0)
                    return true; // the root is complete: the reader stops there

                // The open element's content, up to the next start tag.
                for (;;)
                {
                    if (! skipSpace())
                        return false; // the root never ends: the reader reports unmatched tags

                    if (at (pos) == '<')
                    {
                        if (at (pos + 1) == '/')
                        {
                            // The reader takes everything up to the next '>' as the close tag.
                            const auto start = pos;

                            if (! skipPast (">") || ! isAscii (start, pos))
                                return false;

                            if (--depth == 0)
                                return true;

                            continue;
                        }

                        if (startsWith ("<![CDATA["))
                        {
                            pos += 9;

                            if (! skipPast ("]]>"))
                                return false;

                            continue;
                        }

                        if (at (pos + 1) == '!')
                            return false;

                        break;
                    }

                    while (pos < size && at (pos) != '<')
                    {
                        if (at (pos) != '&')
                            ++pos;
                        else if (! skipEntity())
                            return false;
                    }
                }
            }
        }

    private:
        enum class Tag
        {
            opened,
            closedItself,
            refused // also a tag the text ends in
        };

        const char* text;
        size_t size; // up to the first zero byte, where the framework's text ends
        size_t pos = 0;

        char at (size_t i) const noexcept { return i < size ? text[i] : 0; }

        bool startsWith (const char* prefix) const noexcept
        {
            const auto length = std::strlen (prefix);
            return size - pos >= length && std::memcmp (text + pos, prefix, length) == 0;
        }

        /** Moves past the next occurrence of the terminator; false when there is none. */
        bool skipPast (const char* terminator) noexcept
        {
            const auto length = std::strlen (terminator);
            const auto* found = std::search (text + pos, text + size, terminator, terminator + length);

            if (found == text + size)
            {
                pos = size;
                return false;
            }

            pos = (size_t) (found - text) + length;
            return true;
        }

        static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

        bool isAscii (size_t start, size_t end) const noexcept
        {
            return std::all_of (text + start, text + end, [] (char c)
                { return (unsigned char) c < 0x80; });
        }

        /** The reader's identifier characters, ASCII only: a name holding anything else
            is refused, since the reader's idea of a letter is wider. */
        static bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == ':' || c == '.';
        }

        /** Space, comments and processing instructions, as the reader skips them between
            tokens; false at the end of the text. */
        bool skipSpace() noexcept
        {
            for (;;)
            {
                while (pos < size && isSpace (text[pos]))
                    ++pos;

                if (pos >= size)
                    return false;

                if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    pos += 2;

                    if (! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return true;
                }
            }
        }

        /** At '&': the five predefined entities and numeric references, which use up only
            their own characters. The reader expands any other "&name;" to the name's text,
            reading it back as markup when it starts with '<', and a decimal reference of
            its takes twelve characters of any kind: both could hide markup from this walk. */
        bool skipEntity() noexcept
        {
            ++pos;

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                // The reader ignores case here; any other letter it would take as these is refused.
                const auto length = std::strlen (name);
                size_t i = 0;

                while (i < length && (at (pos + i) == name[i] || at (pos + i) == (char) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) name[i])))
                    ++i;

                if (i == length)
                {
                    pos += length;
                    return true;
                }
            }

            if (at (pos) != '#')
                return false;

            const auto hex = at (pos + 1) == 'x' || at (pos + 1) == 'X';
            const auto first = pos + (hex ? 2 : 1);
            auto end = first;

            while (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) at (end)) >= 0
                       : (at (end) >= '0' && at (end) <= '9'))
                ++end;

            const auto digits = end - first;

            if (digits == 0 || digits > (hex ? 8u : 12u) || at (end) != ';')
                return false;

            pos = end + 1;
            return true;
        }

        /** At '<' of a start tag: its name and attributes, as the reader takes them. */
        Tag readStartTag() noexcept
        {
            ++pos;

            if (! skipSpace())
                return Tag::refused;

            if (! isNameChar (at (pos)))
                return Tag::refused;

            while (isNameChar (at (pos)))
                ++pos;

            for (;;)
            {
                if (! skipSpace())
                    return Tag::refused;

                if (startsWith ("/>"))
                {
                    pos += 2;
                    return Tag::closedItself;
                }

                if (at (pos) == '>')
                {
                    ++pos;
                    return Tag::opened;
                }

                if (! isNameChar (at (pos)))
                    return Tag::refused;

                while (isNameChar (at (pos)))
                    ++pos;

                if (! skipSpace())
                    return Tag::refused;

                if (at (pos) != '=')
                    return Tag::refused;

                ++pos;

                if (! skipSpace())
                    return Tag::refused;

                // The reader ends the element, childless and without an error, at a value
                // without quotes: an ill-formed block would read as one that holds nothing.
                const auto quote = at (pos);

                if (quote != '"' && quote != '\'')
                    return Tag::refused;

                for (++pos; at (pos) != quote;)
                {
                    if (pos >= size)
                        return Tag::refused;

                    if (at (pos) != '&')
                        ++pos;
                    else if (! skipEntity())
                        return Tag::refused;
                }

                ++pos;
            }
        }
    };
} // namespace

bool mayParseText (const char* text, size_t length)
{
    if (length > (size_t) maxBlockSize)
        return false;

    // The framework copies the text unchecked, and its UTF-8 reading trusts every lead
    // byte, so a text that is not valid UTF-8 would be read past its end.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return false;

    const auto* end = std::find (text, text + length, '\0');
    return TextWalker (text, (size_t) (end - text)).isSafe();
}

bool mayDecodeBase64 (const char* text, size_t length)
{
    // The count: decimal digits without sign, space or leading zeros, at most the limit.
    size_t digits = 0, count = 0;

    while (digits < length && text[digits] >= '0' && text[digits] <= '9' && digits < 7)
        count = count * 10 + (size_t) (text[digits++] - '0');

    if (digits == 0 || digits == length || text[digits] != '.' || (digits > 1 && text[0] == '0')
        || count > (size_t) maxBlockSize)
        return false;

    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto* data = text + digits + 1;
    const auto numChars = (size_t) (text + length - data);

    return numChars == (count * 8 + 5) / 6
           && std::all_of (data, data + numChars, [] (char c)
               { return c != 0 && std::strchr (alphabet, c) != nullptr; });
}

bool mayParse (const void* data, int sizeInBytes)
{
    if (sizeInBytes > maxBlockSize)
        return false;

    // getXmlFromBinary reads no text from a shorter block, nor from one stating no length.
    if (sizeInBytes <= 8)
        return true;

    const auto statedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (statedLength <= 0)
        return true;

    return mayParseText (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, statedLength));
}
} // namespace StateBlockGuard
