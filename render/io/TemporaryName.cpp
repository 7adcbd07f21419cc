#include "TemporaryName.h"

#include "BytePath.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TemporaryName
{
namespace
{
    constexpr const char* marker = ".orvanti-";

    std::string hex (juce::uint64 value)
    {
        return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16).toStdString();
    }

    std::string hostTag()
    {
        char name[256] {};
        ::gethostname (name, sizeof (name) - 1);

        // FNV-1a: a fixed-length tag whatever characters the host name has.
        juce::uint64 hash = 0xcbf29ce484222325ull;

        for (const auto* c = name; *c != 0; ++c)
            hash = (hash ^ (unsigned char) *c) * 0x100000001b3ull;

        return hex (hash);
    }

    std::string bootTag()
    {
        std::ifstream file ("/proc/sys/kernel/random/boot_id");
        std::string id, digits;
        std::getline (file, id);

        for (const auto c : id)
            if (std::isxdigit ((unsigned char) c) != 0 && digits.size() < 16)
                digits += (char) std::tolower ((unsigned char) c);

        return digits.size() == 16 ? digits : std::string (16, '0');
    }

    /** A process's start time, in clock ticks since boot; empty if it is gone. */
    std::string startTimeOf (const std::string& pid)
    {
        std::ifstream file ("/proc/" + pid + "/stat");
        std::string stat;
        std::getline (file, stat);

        // The fields after the command name, which may hold anything, in parentheses.
        const auto close = stat.rfind (')');

        if (close == std::string::npos)
            return {};

        std::istringstream fields (stat.substr (close + 2));
        std::string field;

        // starttime is field 22; the one after ')' is field 3.
        for (int number = 3; number <= 22 && fields >> field; ++number)
            if (number == 22)
                return field;

        return {};
    }

    struct Owner
    {
        std::string host, boot, pid, start;
    };

    const Owner& thisRender()
    {
        static const Owner owner { hostTag(), bootTag(), std::to_string (::getpid()), startTimeOf ("self") };
        return owner;
    }

    std::string suffixOf (const Owner& owner, const std::string& random)
    {
        return marker + owner.host + "-" + owner.boot + "-" + owner.pid + "-" + owner.start + "-" + random;
    }

    long nameLimitOf (const std::string& folder)
    {
        const auto limit = ::pathconf (folder.c_str(), _PC_NAME_MAX);
        return limit > 0 ? limit : 255;
    }

    bool isHex (const std::string& text, size_t length)
    {
        return text.size() == length && text.find_first_not_of ("0123456789abcdef") == std::string::npos;
    }

    bool isDigits (const std::string& text)
    {
        return ! text.empty() && text.size() <= 20 && text.find_first_not_of ("0123456789") == std::string::npos;
    }

    /** The owner a name of the pattern for `base` holds, if it is one. */
    std::optional<Owner> ownerOf (const std::string& name, const std::string& base, long nameLimit)
    {
        const auto at = name.rfind (marker);

        if (name.empty() || name[0] != '.' || at == std::string::npos)
            return std::nullopt;

        // The name as given, or cut short to fit the folder's limit.
        const auto named = name.substr (1, at - 1);

        if (named != base && ! (base.compare (0, named.size(), named) == 0 && (long) name.size() + 4 > nameLimit))
            return std::nullopt;

        std::vector<std::string> parts;
        std::istringstream rest (name.substr (at + std::strlen (marker)));

        for (std::string part; std::getline (rest, part, '-');)
            parts.push_back (part);

        if (parts.size() != 5 || ! isHex (parts[0], 16) || ! isHex (parts[1], 16) || ! isDigits (parts[2]) || ! isDigits (parts[3]) || ! isHex (parts[4], 16))
            return std::nullopt;

        return Owner { parts[0], parts[1], parts[2], parts[3] };
    }
} // namespace

std::string forTarget (const std::string& target, juce::Random& random)
{
    const auto folder = BytePath::parentOf (target);
    const auto suffix = suffixOf (thisRender(), hex ((juce::uint64) random.nextInt64()));
    const auto room = (size_t) juce::jmax ((long) 0, nameLimitOf (folder) - 1 - (long) suffix.size());

    // Cut on a character boundary where the name is UTF-8, so it stays valid.
    auto base = BytePath::nameOf (target);
    const auto utf8 = BytePath::isUtf8 (base);

    while (base.size() > room)
    {
        base.pop_back();

        while (utf8 && ! base.empty() && ((unsigned char) base.back() & 0xc0) == 0x80)
            base.pop_back();

        if (utf8 && ! base.empty() && (unsigned char) base.back() >= 0xc0)
            base.pop_back();
    }

    return BytePath::join (folder, "." + base + suffix);
}

int removeDeadOnes (const std::string& target)
{
    const auto folder = BytePath::parentOf (target), base = BytePath::nameOf (target);
    const auto nameLimit = nameLimitOf (folder);
    const auto& self = thisRender();
    auto* directory = ::opendir (folder.c_str());
    auto removed = 0;

    if (directory == nullptr)
        return 0;

    while (const auto* entry = ::readdir (directory))
    {
        const std::string name (entry->d_name);
        const auto owner = ownerOf (name, base, nameLimit);

        // Another machine's render may still run: only this machine's are judged.
        if (! owner || owner->host != self.host || (owner->boot == self.boot && owner->pid == self.pid))
            continue;

        const auto alive = owner->boot == self.boot && startTimeOf (owner->pid) == owner->start;
        const auto path = BytePath::join (folder, name);
        struct stat info
        {
        };

        if (! alive && ::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid() && ::unlink (path.c_str()) == 0)
            ++removed;
    }

    ::closedir (directory);
    return removed;
}
} // namespace TemporaryName
