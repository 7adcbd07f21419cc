// The Windows version resource and manifest, compiled here with MinGW's
// resource compiler: the fixed version block is read from the compiled .res,
// the rest from the resource script that windres makes back from it.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
const juce::File resources (ORVANTI_WINDOWS_RESOURCES_DIR);

// What compile() yields. Both members stay empty when the first windres run fails.
struct Compiled
{
    juce::MemoryBlock res;
    juce::String script;
};

// Returns an empty string on success and otherwise a message with the command and its output, so
// callers compare the result with "" and a failure prints its cause.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "cannot start " + command[0];
    // Reading to the end drains the pipe and waits for the process to finish, so the exit code is
    // asked for only afterwards.
    auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? juce::String() : command.joinIntoString (" ") + "\n" + output;
}

// Goes from .rc to .res and back to .rc. The temporary files are deleted when the function
// returns, so their contents are loaded into the result first.
Compiled compile()
{
    const juce::TemporaryFile res (".res"), script (".rc");
    Compiled result;

    // No MinGW compiler is installed: the host's preprocessor serves.
    const auto failure = run ({ ORVANTI_WINDRES, "--preprocessor=cpp", "--preprocessor-arg=-DRC_INVOKED", "--include-dir", resources.getFullPathName(), "-i", resources.getChildFile ("Orvanti.rc").getFullPathName(), "-O", "res", "-o", res.getFile().getFullPathName() });
    EXPECT_EQ (failure, "");
    // ASSERT cannot be used in a function that returns a value, and the second run needs the .res
    // of the first.
    if (failure.isNotEmpty())
        return result;

    EXPECT_EQ (run ({ ORVANTI_WINDRES, "-i", res.getFile().getFullPathName(), "-O", "rc", "-o", script.getFile().getFullPathName() }), "");
    res.getFile().loadFileAsData (result.res);
    result.script = script.getFile().loadFileAsString();
    return result;
}

/** The resource statements of a decompiled script, keyed by "<name> <type>",
    each with the LANGUAGE in force and its body. */
struct Resource
{
    juce::String language, body;
};

// Reads the script line by line and remembers the last LANGUAGE and the last known header.
// "LANGUAGE 9, 1" sets the language to "9, 1", a header selects the key, and other lines are added
// to that key's body. Lines before the first header are dropped.
std::map<juce::String, Resource> resourcesIn (const juce::String& script)
{
    std::map<juce::String, Resource> result;
    juce::String language, key;

    for (const auto& rawLine : juce::StringArray::fromLines (script))
    {
        const auto line = rawLine.trim();
        if (line.startsWith ("LANGUAGE "))
            language = line.fromFirstOccurrenceOf ("LANGUAGE ", false, false).trim();
        else if (line == "1 VERSIONINFO")
            key = "1 VERSIONINFO";
        else if (line.startsWith ("2 24"))
            key = "2 24";
        else if (key.isNotEmpty())
        {
            // The entry is created by its first body line, so a header with nothing after it
            // leaves no entry.
            result[key].language = language;
            result[key].body << line << "\n";
        }
    }
    return result;
}

/** Joins the quoted pieces of a raw data block and undoes the escapes. */
juce::String rawDataText (const juce::String& body)
{
    juce::String text;
    for (const auto& line : juce::StringArray::fromLines (body))
    {
        const auto trimmed = line.trim();
        // Only lines with a quote at both ends count, which skips BEGIN and END. The line "<a
        // b=""1"">\n" in quotes becomes <a b="1"> and a line break.
        if (trimmed.startsWithChar ('"') && trimmed.endsWithChar ('"'))
            text << trimmed.substring (1, trimmed.length() - 1);
    }
    // The escapes are undone after joining, so one that is split between two pieces is handled
    // too.
    return text.replace ("\"\"", "\"").replace ("\\n", "\n");
}

// Collects the pairs of the string block: VALUE "FileVersion", "1.0.0" gives the key FileVersion
// with the value 1.0.0. Translation is skipped because it holds numbers, not text.
std::map<juce::String, juce::String> stringValues (const juce::String& body)
{
    std::map<juce::String, juce::String> values;
    for (const auto& line : juce::StringArray::fromLines (body))
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("VALUE \"") && ! trimmed.startsWith ("VALUE \"Translation\""))
        {
            juce::StringArray parts;
            // Commas inside quotes do not split, so a text value that contains one still gives two
            // parts.
            parts.addTokens (trimmed.fromFirstOccurrenceOf ("VALUE ", false, false), ",", "\"");
            if (parts.size() == 2)
                values[parts[0].trim().unquoted()] = parts[1].trim().unquoted();
        }
    }
    return values;
}
} // namespace

TEST (WindowsResources, FixedVersionIsOneZeroZeroZeroWithEverythingElseZero)
{
    const auto compiled = compile();
    ASSERT_GT (compiled.res.getSize(), 0u);

    // VS_FIXEDFILEINFO: the signature 0xFEEF04BD, then twelve 32-bit words.
    const juce::uint8 signature[] { 0xBD, 0x04, 0xEF, 0xFE };
    const auto* bytes = static_cast<const juce::uint8*> (compiled.res.getData());
    const auto size = compiled.res.getSize();
    size_t at = 0;
    // The block may start at any offset, so the search moves byte by byte. It needs 13 words of 4
    // bytes, 52 in all, to remain; when the signature is not found, at + 52 ends up beyond size
    // and the assertion below fails.
    while (at + 52 <= size && std::memcmp (bytes + at, signature, 4) != 0)
        ++at;
    ASSERT_LE (at + 52, size) << "no fixed version block";

    // Index 0 is the signature itself, so word (2) starts at byte 8. The bytes are read as
    // little-endian whatever the host's order.
    const auto word = [&] (int index)
    { return juce::ByteOrder::littleEndianInt (bytes + at + 4 * (size_t) index); };
    // Each version word packs two 16-bit numbers, the high one first: 0x00010000 is 1 and 0, and
    // the next word holds the last two.
    EXPECT_EQ (word (2), 0x00010000u) << "file version 1.0";
    EXPECT_EQ (word (3), 0x00000000u) << "file version .0.0";
    // Zero here although the version strings say 1.0.0: the fixed block and the strings are
    // separate data.
    EXPECT_EQ (word (4), 0u) << "product version";
    EXPECT_EQ (word (5), 0u) << "product version";
    EXPECT_EQ (word (6), 0u) << "file flags mask";
    EXPECT_EQ (word (7), 0u) << "file flags";
    EXPECT_EQ (word (8), 0u) << "operating system";
    EXPECT_EQ (word (9), 0u) << "file type";
    EXPECT_EQ (word (10), 0u) << "file subtype";
}

TEST (WindowsResources, VersionStringsAreUsEnglishCodePage1252)
{
    const auto compiled = compile();
    const auto found = resourcesIn (compiled.script);
    // Stops here with the whole script printed, since at() below would throw on a missing key.
    ASSERT_EQ (found.count ("1 VERSIONINFO"), 1u) << compiled.script;

    const auto& version = found.at ("1 VERSIONINFO");
    EXPECT_EQ (version.language, "9, 1") << "LANG_ENGLISH, SUBLANG_ENGLISH_US";
    // The block name joins language and code page in hex: 0409 is sublanguage 1 × 1024 + language
    // 9 = 1033, and 04E4 is 1252.
    EXPECT_TRUE (version.body.contains ("BLOCK \"040904E4\"")) << version.body;
    EXPECT_TRUE (version.body.contains ("VALUE \"Translation\", 0x409, 1252")) << version.body;

    const std::map<juce::String, juce::String> expected {
        { "CompanyName", "DAVU" },
        { "FileDescription", "The Orvanti" },
        { "FileVersion", "1.0.0" },
        { "ProductName", "The Orvanti" },
        { "ProductVersion", "1.0.0" },
    };
    // Comparing whole maps means that an extra string fails the test as well as a missing or
    // changed one.
    EXPECT_EQ (stringValues (version.body), expected);
}

TEST (WindowsResources, ManifestRunsAsInvokerWithCommonControlsSix)
{
    const auto compiled = compile();
    const auto found = resourcesIn (compiled.script);
    ASSERT_EQ (found.count ("2 24"), 1u) << "manifest: type 24, ID 2\n"
                                         << compiled.script;

    const auto& manifest = found.at ("2 24");
    EXPECT_EQ (manifest.language, "9, 1") << "language 1033";

    const auto xml = juce::parseXML (rawDataText (manifest.body));
    // parseXML returns null for malformed text, and the message then shows the text as it was put
    // together.
    ASSERT_NE (xml, nullptr) << rawDataText (manifest.body);

    const auto* level = xml->getChildByName ("trustInfo");
    // Goes one level down per name. A missing element makes the pointer null and it stays null, so
    // one assertion after the loop covers the whole path.
    for (const auto* name : { "security", "requestedPrivileges", "requestedExecutionLevel" })
        level = level != nullptr ? level->getChildByName (name) : nullptr;
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");

    const auto* identity = xml->getChildByName ("dependency");
    for (const auto* name : { "dependentAssembly", "assemblyIdentity" })
        identity = identity != nullptr ? identity->getChildByName (name) : nullptr;
    ASSERT_NE (identity, nullptr);
    // Lower-cased first, so the spelling of the type may vary in case; the other attributes must
    // match exactly.
    EXPECT_EQ (identity->getStringAttribute ("type").toLowerCase(), "win32");
    EXPECT_EQ (identity->getStringAttribute ("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ (identity->getStringAttribute ("version"), "6.0.0.0");
    EXPECT_EQ (identity->getStringAttribute ("processorArchitecture"), "*");
    EXPECT_EQ (identity->getStringAttribute ("language"), "*");
}
