#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/** A file read by its path's bytes (JUCE's streams take a juce::String,
    which holds only UTF-8). */
class FileReadStream final : public juce::InputStream
{
public:
    explicit FileReadStream (const std::string& path)
        : fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }

    ~FileReadStream() override
    {
        if (fd >= 0)
            ::close (fd);
    }

    FileReadStream (const FileReadStream&) = delete;
    FileReadStream& operator= (const FileReadStream&) = delete;

    bool openedOk() const { return fd >= 0; }

    juce::int64 getTotalLength() override
    {
        struct stat info
        {
        };

        return fd >= 0 && ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
    }

    bool isExhausted() override { return position >= getTotalLength(); }

    int read (void* destination, int numBytes) override
    {
        auto done = 0;

        while (fd >= 0 && done < numBytes)
        {
            const auto got = ::read (fd, static_cast<char*> (destination) + done, (size_t) (numBytes - done));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (int) got;
        }

        position += done;
        return done;
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (fd < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

private:
    int fd;
    juce::int64 position = 0;
};
