#include "BytePath.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace BytePath
{
namespace
{
    /** The length of the valid UTF-8 sequence at `at` (no overlong forms, surrogates
        or code points past U+10FFFF), or 0. */
    size_t utf8SequenceAt (const std::string& bytes, size_t at)
    {
        const auto byte = [&] (size_t i)
        { return at + i < bytes.size() ? (unsigned char) bytes[at + i] : 0u; };
        const auto continuation = [&] (size_t i)
        { return (byte (i) & 0xc0u) == 0x80u; };
        const auto first = byte (0);

        if (first < 0x80)
            return 1;

        if (first >= 0xc2 && first <= 0xdf)
            return continuation (1) ? 2 : 0;

        if (first >= 0xe0 && first <= 0xef)
        {
            const auto second = byte (1);
            const auto low = first == 0xe0 ? 0xa0u : 0x80u, high = first == 0xed ? 0x9fu : 0xbfu;
            return second >= low && second <= high && continuation (2) ? 3 : 0;
        }

        if (first >= 0xf0 && first <= 0xf4)
        {
            const auto second = byte (1);
            const auto low = first == 0xf0 ? 0x90u : 0x80u, high = first == 0xf4 ? 0x8fu : 0xbfu;
            return second >= low && second <= high && continuation (2) && continuation (3) ? 4 : 0;
        }

        return 0;
    }

    std::string currentFolder()
    {
        std::vector<char> buffer (PATH_MAX);

        while (::getcwd (buffer.data(), buffer.size()) == nullptr)
        {
            if (errno != ERANGE)
                return "/";

            buffer.resize (buffer.size() * 2);
        }

        return buffer.data();
    }
} // namespace

std::string absolute (const std::string& path)
{
    const auto whole = ! path.empty() && path[0] == '/' ? path : currentFolder() + "/" + path;
    std::vector<std::string> parts;

    for (size_t start = 0; start <= whole.size();)
    {
        auto end = whole.find ('/', start);

        if (end == std::string::npos)
            end = whole.size();

        const auto part = whole.substr (start, end - start);

        if (part == "..")
        {
            if (! parts.empty())
                parts.pop_back();
        }
        else if (! part.empty() && part != ".")
            parts.push_back (part);

        start = end + 1;
    }

    std::string result;

    for (const auto& part : parts)
        result += "/" + part;

    return result.empty() ? "/" : result;
}

std::string parentOf (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return ".";

    return slash == 0 ? "/" : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string join (const std::string& folder, const std::string& name)
{
    return ! folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool hasExtension (const std::string& path, const char* extension)
{
    const std::string wanted (extension);
    const auto name = nameOf (path);

    if (name.size() <= wanted.size())
        return false;

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        auto c = name[name.size() - wanted.size() + i];

        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

        if (c != wanted[i])
            return false;
    }

    return true;
}

bool isUtf8 (const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();)
    {
        const auto length = utf8SequenceAt (bytes, at);

        if (length == 0)
            return false;

        at += length;
    }

    return true;
}

juce::String shown (const std::string& path)
{
    std::string text;

    for (size_t at = 0; at < path.size();)
    {
        const auto length = utf8SequenceAt (path, at);
        const auto byte = (unsigned char) path[at];

        if (length == 0 || byte < 0x20 || byte == 0x7f)
        {
            static constexpr char hex[] = "0123456789ABCDEF";
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 15];
            ++at;
            continue;
        }

        text.append (path, at, length);
        at += length;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace BytePath
