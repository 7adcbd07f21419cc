#include "OutputFile.h"

#include "BytePath.h"
#include "InterruptCleanup.h"
#include "PathIdentity.h"
#include "RenderError.h"
#include "TemporaryName.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String errorText (int error) { return std::strerror (error); }

juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";

    if (S_ISFIFO (mode))
        return "a named pipe (FIFO)";

    if (S_ISSOCK (mode))
        return "a socket";

    return "not a regular file";
}

mode_t currentUmask()
{
    static const mode_t mask = []
    {
        const auto m = ::umask (0);
        ::umask (m);
        return m;
    }();
    return mask;
}

} // namespace

OutputFile::OutputFile (const std::string& path, bool overwriteExisting, const juce::String& what)
    : given (path)
    , target (followLinks (path))
    , overwrite (overwriteExisting)
{
    const auto shown = shownPath();
    const auto folder = BytePath::parentOf (target);
    struct stat info
    {
    };
    struct stat folderInfo
    {
    };

    if (::stat (target.c_str(), &info) == 0)
    {
        if (! S_ISREG (info.st_mode))
            throw RenderError ("cannot write " + shown + ": it is " + kindOf (info.st_mode) + "; " + what + " must be a regular file");

        if (! overwriteExisting)
            throw RenderError ("cannot write " + shown + ": the file exists (give --overwrite to replace it)");

        replacing = true;
        mode = info.st_mode & 07777;
        owner = info.st_uid;
        group = info.st_gid;
    }
    else if (errno == ENAMETOOLONG)
        throw RenderError ("cannot write " + shown + ": " + errorText (errno));
    else if (::stat (folder.c_str(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode))
        throw RenderError ("cannot write " + shown + ": its folder does not exist");
    else if (BytePath::nameOf (target).size() > (size_t) juce::jmax (1L, ::pathconf (folder.c_str(), _PC_NAME_MAX)))
        throw RenderError ("cannot write " + shown + ": " + errorText (ENAMETOOLONG));
}

OutputFile::~OutputFile() { removeTemporary(); }

juce::String OutputFile::shownPath() const { return BytePath::shown (given); }

juce::OutputStream& OutputFile::open()
{
    // What a render killed outright left for this path goes first.
    if (const auto removed = TemporaryName::removeDeadOnes (target); removed > 0)
        std::cout << "removed " << (removed == 1 ? "the temporary file" : juce::String (removed) + " temporary files") << " that a killed render left beside " << shownPath() << std::endl;

    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = TemporaryName::forTarget (target, random);

        // Registered before it exists, so no moment leaves it behind on Ctrl-C.
        cleanupSlot = InterruptCleanup::add (temporaryPath.c_str());
        const auto fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd >= 0)
        {
            ::fchmod (fd, replacing ? mode : (0666 & ~currentUmask()));

            // Root replacing someone's file leaves it theirs; others cannot, and keep it.
            if (replacing && ::geteuid() == 0)
            {
                [[maybe_unused]] const auto ignored = ::fchown (fd, owner, group);
            }

            stream = std::make_unique<CheckedFileStream> (fd);
            return *stream;
        }

        const auto error = errno;
        InterruptCleanup::remove (cleanupSlot);
        cleanupSlot = -1;

        if (error != EEXIST)
        {
            temporaryPath.clear();
            fail (errorText (error));
        }
    }

    temporaryPath.clear();
    fail ("no free temporary name in its folder");
}

juce::String OutputFile::failure() const
{
    return stream != nullptr && stream->failure() != 0 ? errorText (stream->failure()) : juce::String();
}

void OutputFile::finish()
{
    if (stream == nullptr)
        fail ("nothing was written");

    if (! stream->close())
        fail (errorText (stream->failure()));
}

void OutputFile::place()
{
    // The target may have changed since it was checked: still never replace a non-file.
    struct stat info
    {
    };

    const auto exists = ::lstat (target.c_str(), &info) == 0;

    if (exists && ! S_ISREG (info.st_mode))
        fail ("it is now " + kindOf (info.st_mode));

    if (overwrite)
        placeOverExisting();
    else
        placeAsNewFile();

    if (::stat (target.c_str(), &info) == 0)
    {
        placedDevice = info.st_dev;
        placedInode = info.st_ino;
    }

    if (placed != Placed::exchanged)
    {
        InterruptCleanup::remove (cleanupSlot);
        cleanupSlot = -1;
        temporaryPath.clear();
    }
}

void OutputFile::placeAsNewFile()
{
    const auto from = temporaryPath.c_str(), to = target.c_str();

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    {
        placed = Placed::asNewFile;
        return;
    }

    if (errno == EEXIST)
        fail ("a file appeared there while rendering (give --overwrite to replace it)");

    if (errno != EINVAL && errno != ENOSYS)
        fail (errorText (errno));

    // A file system without RENAME_NOREPLACE: a hard link is made only where no name is.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        placed = Placed::asNewFile;
        return;
    }

    if (errno == EEXIST)
        fail ("a file appeared there while rendering (give --overwrite to replace it)");

    // Nor hard links (FAT, some network file systems): the check above is all there is.
    if (::rename (from, to) != 0)
        fail (errorText (errno));

    placed = Placed::asNewFile;
}

void OutputFile::placeOverExisting()
{
    const auto from = temporaryPath.c_str(), to = target.c_str();

    // The old file moves to the temporary name, where undo() can bring it back.
    // A path that is free (again) takes the file as new; one that fills in the
    // meantime is exchanged after all.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
        {
            placed = Placed::exchanged;
            return;
        }

        if (errno != ENOENT)
            break;

        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        {
            placed = Placed::asNewFile;
            return;
        }

        if (errno != EEXIST)
            break;
    }

    if (errno != EINVAL && errno != ENOSYS)
        fail (errorText (errno));

    // Without RENAME_EXCHANGE: a hard link keeps the old file for undo().
    juce::Random random;
    backupPath = TemporaryName::forTarget (target, random);
    placed = ::link (to, backupPath.c_str()) == 0 ? Placed::overBackup : Placed::asNewFile;

    if (placed == Placed::asNewFile)
        backupPath.clear();

    if (::rename (from, to) != 0)
    {
        const auto error = errno;

        if (! backupPath.empty())
            ::unlink (backupPath.c_str());

        placed = Placed::no;
        fail (errorText (error));
    }
}

void OutputFile::undo()
{
    const auto to = target.c_str();
    struct stat info
    {
    };

    // Only our own file is taken back: anything else now at the path stays.
    const auto stillOurs = ::stat (to, &info) == 0 && info.st_dev == placedDevice && info.st_ino == placedInode;

    if (placed == Placed::exchanged && stillOurs)
        ::renameat2 (AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, to, RENAME_EXCHANGE);
    else if (placed == Placed::exchanged)
        temporaryPath.clear(); // it holds the replaced file, which is not ours to remove
    else if (placed == Placed::overBackup && stillOurs)
        ::rename (backupPath.c_str(), to);
    else if (placed == Placed::asNewFile && stillOurs)
        ::unlink (to);

    placed = Placed::no;
    backupPath.clear();
    removeTemporary();
}

void OutputFile::settle()
{
    // What sits at the temporary name or the backup is the replaced file.
    if (! backupPath.empty())
        ::unlink (backupPath.c_str());

    backupPath.clear();
    placed = Placed::no;
    removeTemporary();
}

void OutputFile::fail (const juce::String& reason)
{
    removeTemporary();
    throw RenderError ("cannot write " + shownPath() + ": " + reason);
}

void OutputFile::removeTemporary()
{
    stream.reset();

    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());

    InterruptCleanup::remove (cleanupSlot);
    cleanupSlot = -1;
    temporaryPath.clear();
}

void placeAll (const std::vector<OutputFile*>& files)
{
    for (auto* file : files)
        file->finish();

    const InterruptCleanup::Deferred deferred;
    std::vector<OutputFile*> placed;

    try
    {
        for (auto* file : files)
        {
            file->place();
            placed.push_back (file);
        }
    }
    catch (...)
    {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            (*it)->undo();

        throw;
    }

    for (auto* file : placed)
        file->settle();
}
