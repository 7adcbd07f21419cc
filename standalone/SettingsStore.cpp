#include "SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// As PropertiesFile names them.
constexpr auto rootTag = "PROPERTIES", valueTag = "VALUE", nameAttribute = "name", valueAttribute = "val";

// PropertiesFile's default: changes are saved a few seconds after they are made, as well as on quitting.
constexpr int saveDelayMs = 3000;

/** The file a path finally names, through any symbolic links (at most 40, as the system allows). */
juce::File targetOf (juce::File file)
{
    for (int i = 0; i < 40 && file.isSymbolicLink(); ++i)
        file = file.getLinkedTarget();
    return file;
}

juce::String systemError (int error)
{
    return std::strerror (error);
}

/** Why a file could not be written at `target` now, or empty. */
juce::String whyNotWritable (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto* path = target.getFullPathName().toRawUTF8();

    if (access (path, F_OK) == 0 && access (path, W_OK) != 0)
        return "the file is not writable (" + systemError (errno) + ")";

    // The nearest folder that exists is the one a save would write in (or make the rest in).
    auto existing = folder;
    while (! existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    if (access (existing.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return "the folder \"" + existing.getFullPathName() + "\" is not writable (" + systemError (errno) + ")";

    return {};
}

/** Writes `text` to a new file beside `target`, then renames it over `target`. The error's text, or empty. */
juce::String replaceWith (const juce::File& target, const juce::String& text)
{
    if (! target.getParentDirectory().createDirectory())
        return "cannot make the folder \"" + target.getParentDirectory().getFullPathName() + "\" (" + systemError (errno) + ")";

    if (const auto problem = whyNotWritable (target); problem.isNotEmpty())
        return problem;

    const auto temporary = target.getSiblingFile ("." + target.getFileName() + "." + juce::String (getpid()) + ".saving");
    const auto* temporaryPath = temporary.getFullPathName().toRawUTF8();

    const auto fd = open (temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemError (errno);

    // The old file's permissions carry over (a private dotfile stays private).
    struct stat old
    {
    };
    if (stat (target.getFullPathName().toRawUTF8(), &old) == 0)
        fchmod (fd, old.st_mode & 07777);

    const auto* bytes = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    int error = 0;

    while (left > 0 && error == 0)
    {
        const auto n = write (fd, bytes, left);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
        {
            bytes += n;
            left -= (size_t) n;
        }
    }

    if (error == 0 && fsync (fd) != 0)
        error = errno;
    if (close (fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename (temporaryPath, target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        unlink (temporaryPath);
        return systemError (error);
    }
    return {};
}
} // namespace

SettingsStore::SettingsStore (juce::File f, Report r)
    : file (std::move (f))
    , report (std::move (r))
{
}

SettingsStore::~SettingsStore()
{
    stopTimer();
}

void SettingsStore::restore (const juce::XmlElement& settingsRoot)
{
    const juce::ScopedLock held (getLock());

    for (auto* e : settingsRoot.getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isNotEmpty())
            getAllProperties().set (name, e->getFirstChildElement() != nullptr ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : e->getStringAttribute (valueAttribute));
    }

    needsSaving = false;
}

void SettingsStore::reportIfUnsaveable()
{
    if (file != juce::File())
        if (const auto problem = whyNotWritable (targetOf (file)); problem.isNotEmpty())
            reportOnce (problem);
}

bool SettingsStore::saveIfNeeded()
{
    const juce::ScopedLock held (getLock());
    return ! needsSaving || save();
}

void SettingsStore::propertyChanged()
{
    const juce::ScopedLock held (getLock());
    needsSaving = true;
    startTimer (saveDelayMs);
}

void SettingsStore::timerCallback()
{
    saveIfNeeded();
}

bool SettingsStore::save()
{
    stopTimer();

    if (file == juce::File())
        return true;

    juce::XmlElement root (rootTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = root.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);

        // A value that is XML (the audio device setup) is stored as such.
        const auto& value = values.getAllValues()[i];
        if (auto element = value.trimStart().startsWithChar ('<') ? juce::parseXML (value) : nullptr)
            e->addChildElement (element.release());
        else
            e->setAttribute (valueAttribute, value);
    }

    if (const auto problem = replaceWith (targetOf (file), root.toString()); problem.isNotEmpty())
    {
        reportOnce (problem);
        return false;
    }

    needsSaving = false;
    return true;
}

void SettingsStore::reportOnce (const juce::String& problem)
{
    if (std::exchange (reported, true))
        return;

    report ("cannot save the settings file \"" + file.getFullPathName() + "\": " + problem + "; the app runs on, but what changes now is not kept.");
}
