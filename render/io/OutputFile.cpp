#include "OutputFile.h"

#include "InterruptCleanup.h"
#include "PathIdentity.h"
#include "RenderError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

/** A temporary name in the same folder that fits the file system's limit on
    names: a hidden file named after the target, cut short where needed. */
juce::String temporaryNameFor (const juce::File& target, juce::Random& random)
{
    const auto folder = target.getParentDirectory().getFullPathName();
    auto nameMax = ::pathconf (folder.toRawUTF8(), _PC_NAME_MAX);

    if (nameMax <= 0)
        nameMax = 255;

    const auto suffix = ".orvanti-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
    const auto room = (size_t) juce::jmax ((long) 0, nameMax - 1 - (long) suffix.getNumBytesAsUTF8());

    // Cut on a character boundary, so the name stays valid UTF-8.
    auto base = target.getFileName();

    while (base.getNumBytesAsUTF8() > room)
        base = base.dropLastCharacters (1);

    return target.getParentDirectory().getChildFile ("." + base + suffix).getFullPathName();
}
} // namespace

OutputFile::OutputFile (const juce::File& path, bool overwriteExisting, const juce::String& what)
    : given (path)
    , target (followLinks (path))
    , overwrite (overwriteExisting)
{
    const auto shown = given.getFullPathName();
    struct stat info
    {
    };

    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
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
    else if (! target.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + shown + ": its folder does not exist");
    else if (target.getFileName().getNumBytesAsUTF8() > (size_t) juce::jmax (1L, ::pathconf (target.getParentDirectory().getFullPathName().toRawUTF8(), _PC_NAME_MAX)))
        throw RenderError ("cannot write " + shown + ": " + errorText (ENAMETOOLONG));
}

OutputFile::~OutputFile() { removeTemporary(); }

juce::OutputStream& OutputFile::open()
{
    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporaryPath = temporaryNameFor (target, random);

        // Registered before it exists, so no moment leaves it behind on Ctrl-C.
        cleanupSlot = InterruptCleanup::add (temporaryPath.toRawUTF8());
        const auto fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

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

    const auto exists = ::lstat (target.getFullPathName().toRawUTF8(), &info) == 0;

    if (exists && ! S_ISREG (info.st_mode))
        fail ("it is now " + kindOf (info.st_mode));

    if (overwrite)
        placeOverExisting();
    else
        placeAsNewFile();

    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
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
    const auto from = temporaryPath.toRawUTF8(), to = target.getFullPathName().toRawUTF8();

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
    const auto from = temporaryPath.toRawUTF8(), to = target.getFullPathName().toRawUTF8();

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
    backupPath = temporaryNameFor (target, random);
    placed = ::link (to, backupPath.toRawUTF8()) == 0 ? Placed::overBackup : Placed::asNewFile;

    if (placed == Placed::asNewFile)
        backupPath.clear();

    if (::rename (from, to) != 0)
    {
        const auto error = errno;

        if (backupPath.isNotEmpty())
            ::unlink (backupPath.toRawUTF8());

        placed = Placed::no;
        fail (errorText (error));
    }
}

void OutputFile::undo()
{
    const auto to = target.getFullPathName().toRawUTF8();
    struct stat info
    {
    };

    // Only our own file is taken back: anything else now at the path stays.
    const auto stillOurs = ::stat (to, &info) == 0 && info.st_dev == placedDevice && info.st_ino == placedInode;

    if (placed == Placed::exchanged && stillOurs)
        ::renameat2 (AT_FDCWD, temporaryPath.toRawUTF8(), AT_FDCWD, to, RENAME_EXCHANGE);
    else if (placed == Placed::exchanged)
        temporaryPath.clear(); // it holds the replaced file, which is not ours to remove
    else if (placed == Placed::overBackup && stillOurs)
        ::rename (backupPath.toRawUTF8(), to);
    else if (placed == Placed::asNewFile && stillOurs)
        ::unlink (to);

    placed = Placed::no;
    backupPath.clear();
    removeTemporary();
}

void OutputFile::settle()
{
    // What sits at the temporary name or the backup is the replaced file.
    if (backupPath.isNotEmpty())
        ::unlink (backupPath.toRawUTF8());

    backupPath.clear();
    placed = Placed::no;
    removeTemporary();
}

void OutputFile::fail (const juce::String& reason)
{
    removeTemporary();
    throw RenderError ("cannot write " + given.getFullPathName() + ": " + reason);
}

void OutputFile::removeTemporary()
{
    stream.reset();

    if (temporaryPath.isNotEmpty())
        ::unlink (temporaryPath.toRawUTF8());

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
