#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

/** A buffered stream over a file descriptor that checks every write: the
    first failure is kept, and every later write refused. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    explicit CheckedFileStream (int fileDescriptor)
        : fd (fileDescriptor)
    {
        buffer.ensureSize (bufferSize);
    }

    ~CheckedFileStream() override
    {
        if (fd >= 0)
            ::close (fd);
    }

    void flush() override { drain(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (! drain())
            return false;

        if (::lseek (fd, newPosition, SEEK_SET) < 0)
            return record (errno);

        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position + (juce::int64) used; }

    bool write (const void* data, size_t numBytes) override
    {
        if (error != 0)
            return false;

        if (used + numBytes > bufferSize && ! drain())
            return false;

        if (numBytes >= bufferSize)
            return writeAll (data, numBytes);

        std::memcpy (static_cast<char*> (buffer.getData()) + used, data, numBytes);
        used += numBytes;
        return true;
    }

    CheckedFileStream (const CheckedFileStream&) = delete;
    CheckedFileStream& operator= (const CheckedFileStream&) = delete;

    /** Drains, syncs and closes; false (with failure() set) if any of it failed. */
    bool close()
    {
        drain();

        if (error == 0 && ::fsync (fd) != 0)
            record (errno);

        if (::close (fd) != 0 && error == 0)
            record (errno);

        fd = -1;
        return error == 0;
    }

    int descriptor() const { return fd; }
    int failure() const { return error; }

private:
    static constexpr size_t bufferSize = 1 << 16;

    bool drain()
    {
        if (used == 0 || error != 0)
            return error == 0;

        const auto ok = writeAll (buffer.getData(), used);
        used = 0;
        return ok;
    }

    bool writeAll (const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const char*> (data);

        while (numBytes > 0)
        {
            const auto written = ::write (fd, bytes, numBytes);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return record (errno);
            }

            bytes += written;
            numBytes -= (size_t) written;
            position += written;
        }

        return true;
    }

    bool record (int errorNumber)
    {
        if (error == 0)
            error = errorNumber;

        return false;
    }

    int fd;
    int error = 0;
    juce::int64 position = 0;
    juce::MemoryBlock buffer;
    size_t used = 0;
};
