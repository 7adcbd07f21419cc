#include "PathIdentity.h"

#include "BytePath.h"
#include "RenderError.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

std::string followLinks (const std::string& path)
{
    auto current = path;

    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info
        {
        };

        if (::lstat (current.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return current;

        char target[PATH_MAX];
        const auto length = ::readlink (current.c_str(), target, sizeof (target) - 1);

        if (length < 0)
            return current;

        const std::string link (target, (size_t) length);
        current = BytePath::absolute (link[0] == '/' ? link : BytePath::join (BytePath::parentOf (current), link));
    }

    throw RenderError ("cannot write " + BytePath::shown (path) + ": too many levels of symbolic links");
}

PathIdentity PathIdentity::of (const std::string& path)
{
    const auto target = followLinks (path);
    struct stat info
    {
    };

    if (::stat (target.c_str(), &info) == 0)
        return { info.st_dev, info.st_ino, {} };

    if (::stat (BytePath::parentOf (target).c_str(), &info) == 0)
        return { info.st_dev, info.st_ino, BytePath::nameOf (target) };

    // No folder: only the path itself tells.
    return { 0, 0, target };
}

bool isSameFile (const std::string& a, const std::string& b)
{
    return PathIdentity::of (a) == PathIdentity::of (b);
}
