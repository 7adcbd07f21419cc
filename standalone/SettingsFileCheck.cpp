#include "SettingsFileCheck.h"

#include "BoundedRead.h"
#include "plugin/StateBlockGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace SettingsFileCheck
{
namespace
{
    // The root element PropertiesFile writes, and the only one it reads.
    constexpr auto settingsRootTag = "PROPERTIES";

    /** Renames without ever replacing the target; false with errno EEXIST when it exists. */
    bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        const auto* source = from.getFullPathName().toRawUTF8();
        const auto* target = to.getFullPathName().toRawUTF8();

        if (renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
            return true;

        // File systems without the flag: check first, then rename.
        if (errno != EINVAL)
            return false;

        if (to.exists())
        {
            errno = EEXIST;
            return false;
        }

        return std::rename (source, target) == 0;
    }
} // namespace

Reading read (const juce::File& settingsFile)
{
    const auto file = BoundedRead::readRegularFile (settingsFile, (size_t) StateBlockGuard::maxBlockSize);
    if (! file.ok())
        return { nullptr, file.problem };

    const auto* text = static_cast<const char*> (file.data.getData());
    const auto size = file.data.getSize();

    // The framework's text ends at a zero byte; what follows it would be lost unseen.
    if (std::find (text, text + size, '\0') != text + size)
        return { nullptr, "it holds a zero byte" };

    if (! StateBlockGuard::mayParseText (text, size))
        return { nullptr, "it is not XML as this app writes it" };

    // Decoded and parsed as PropertiesFile reads a file.
    auto settings = juce::parseXMLIfTagMatches (juce::String::createStringFromData (text, (int) size), settingsRootTag);
    if (settings == nullptr)
        return { nullptr, "it is not a settings file of this app" };

    return { std::move (settings), {} };
}

juce::File moveAside (const juce::File& settingsFile, juce::Time now)
{
    const auto name = settingsFile.getFileName() + ".unreadable-" + now.formatted ("%Y%m%d-%H%M%S");

    for (int n = 1; n < 1000; ++n)
    {
        const auto candidate = settingsFile.getSiblingFile (n == 1 ? name : name + "-" + juce::String (n));

        if (renameWithoutReplacing (settingsFile, candidate))
            return candidate;

        if (errno != EEXIST)
            break;
    }

    return {};
}

juce::StringArray removeUnsafeValues (juce::PropertySet& settings)
{
    juce::StringArray unsafe;

    {
        const juce::ScopedLock lock (settings.getLock());
        const auto& values = settings.getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            const auto& key = values.getAllKeys()[i];
            const auto& value = values.getAllValues()[i];
            const auto* text = value.toRawUTF8();
            const auto length = value.getNumBytesAsUTF8();

            if (key == pluginStateKey ? ! StateBlockGuard::mayDecodeBase64 (text, length)
                                      : value.containsChar ('<') && ! StateBlockGuard::mayParseText (text, length))
                unsafe.add (key);
        }
    }

    for (const auto& key : unsafe)
        settings.removeValue (key);

    return unsafe;
}
} // namespace SettingsFileCheck
