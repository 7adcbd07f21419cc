#include "BoundedRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedRead
{
namespace
{
    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode))
            return "it is a folder";
        if (S_ISFIFO (mode))
            return "it is a named pipe";
        if (S_ISSOCK (mode))
            return "it is a socket";
        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "it is a device";
        return "it is not a regular file";
    }

    juce::String systemError()
    {
        return std::strerror (errno);
    }

    juce::String tooLarge (size_t maxBytes)
    {
        return "it is larger than " + juce::String ((juce::int64) (maxBytes / 1024)) + " KiB";
    }
} // namespace

Result readRegularFile (const juce::File& file, size_t maxBytes)
{
    Result result;
    const auto* path = file.getFullPathName().toRawUTF8();

    // Looked at before it is opened, so that a device is not even opened (some
    // act on an open); the descriptor's own type below is what counts.
    struct stat info
    {
    };
    if (stat (path, &info) != 0)
        return { {}, systemError() };
    if (! S_ISREG (info.st_mode))
        return { {}, kindOf (info.st_mode) };

    const auto fd = open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return { {}, systemError() };

    if (fstat (fd, &info) != 0)
        result.problem = systemError();
    else if (! S_ISREG (info.st_mode))
        result.problem = kindOf (info.st_mode);
    else if ((juce::uint64) info.st_size > maxBytes)
        result.problem = tooLarge (maxBytes);
    else
    {
        // One byte more than allowed tells a file that grew since fstat.
        result.data.setSize (maxBytes + 1);
        size_t total = 0;

        while (total <= maxBytes)
        {
            const auto n = read (fd, static_cast<char*> (result.data.getData()) + total, maxBytes + 1 - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                result.problem = systemError();
                break;
            }
            if (n == 0)
                break;
            total += (size_t) n;
        }

        if (result.ok() && total > maxBytes)
            result.problem = tooLarge (maxBytes);
        result.data.setSize (result.ok() ? total : 0);
    }

    close (fd);
    return result;
}
} // namespace BoundedRead
