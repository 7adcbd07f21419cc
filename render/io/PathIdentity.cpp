#include "PathIdentity.h"

#include "RenderError.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

juce::File followLinks (const juce::File& path)
{
    auto current = path;

    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info
        {
        };

        if (::lstat (current.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return current;

        char target[PATH_MAX];
        const auto length = ::readlink (current.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);

        if (length < 0)
            return current;

        target[length] = 0;
        current = current.getParentDirectory().getChildFile (juce::String::fromUTF8 (target));
    }

    throw RenderError ("cannot write " + path.getFullPathName() + ": too many levels of symbolic links");
}

PathIdentity PathIdentity::of (const juce::File& path)
{
    const auto target = followLinks (path);
    struct stat info
    {
    };

    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
        return { info.st_dev, info.st_ino, {} };

    if (::stat (target.getParentDirectory().getFullPathName().toRawUTF8(), &info) == 0)
        return { info.st_dev, info.st_ino, target.getFileName() };

    // No folder: only the path itself tells.
    return { 0, 0, target.getFullPathName() };
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return PathIdentity::of (a) == PathIdentity::of (b);
}
