// The Windows module as a Windows loader sees it, read with MinGW's binutils:
// its exports and imports (objdump), and its version resource and manifest
// (windres reads them back out of the DLL: the fixed version block as binary,
// the rest as a resource script).

#include "support/RunProgram.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
// The path is fixed at build time by a macro, and nothing here tests that the DLL exists. A
// missing module surfaces as the failed command that readResources or readTables reports.
const juce::File module (ORVANTI_WINDOWS_MODULE);

/** Runs a command; its output, or a failure naming the command. */
juce::String run (const juce::StringArray& command, juce::String* output = nullptr)
{
    // The output is handed back before the exit status is looked at, so a command that ran and
    // failed still fills it. If the program never started, the caller's string is left as it was.
    const auto run = TestSupport::runProgram (command);
    if (! run.started)
        return "cannot start " + command[0];
    if (output != nullptr)
        *output = run.output;
    // An empty string means success, which is why callers compare the result with "" and get the
    // command, wait status and output in the failure message.
    return run.succeeded() ? juce::String() : command.joinIntoString (" ") + " (wait status " + juce::String (run.waitStatus) + ")\n" + run.output;
}

struct Compiled
{
    juce::MemoryBlock res;
    juce::String script;
};

// Runs windres twice on the module, once per output format, and loads both results into memory.
// The expectations are EXPECT rather than ASSERT because gtest's fatal assertions need a function
// returning void, so each caller has to check the result for itself.
Compiled readResources()
{
    // Both files are deleted when these objects go out of scope, so their contents must be loaded
    // before the return.
    const juce::TemporaryFile res (".res"), script (".rc");
    Compiled result;

    const auto failure = run ({ ORVANTI_WINDRES, "-i", module.getFullPathName(), "-O", "res", "-o", res.getFile().getFullPathName() });
    EXPECT_EQ (failure, "") << "build the Windows module: scripts/build-windows.sh";
    // The result is still empty here. Callers then stop at their own ASSERT on the size or on the
    // resource they look up.
    if (failure.isNotEmpty())
        return result;

    // Straight from the DLL: by way of the .res, windres loses the languages.
    EXPECT_EQ (run ({ ORVANTI_WINDRES, "-i", module.getFullPathName(), "-O", "rc", "-o", script.getFile().getFullPathName() }), "");
    res.getFile().loadFileAsData (result.res);
    result.script = script.getFile().loadFileAsString();
    return result;
}

/** objdump's view of the PE headers: the export table and the imported DLLs. */
struct PeTables
{
    juce::String exportName;
    std::set<juce::String> exports, importedDlls;
};

PeTables readTables()
{
    juce::String dump;
    const auto failure = run ({ ORVANTI_OBJDUMP, "-p", module.getFullPathName() }, &dump);
    EXPECT_EQ (failure, "") << "build the Windows module: scripts/build-windows.sh";

    PeTables tables;
    // Other objdump tables can have rows starting with "[" too, so such rows count as export names
    // only while this flag is set. Blank lines leave it set; the first other line without a
    // bracket clears it.
    bool inExportNames = false;
    for (const auto& rawLine : juce::StringArray::fromLines (dump))
    {
        // Worked examples: "Name 0000abcd The Orvanti.vst3" loses "Name", then everything up to
        // the next space, leaving "The Orvanti.vst3" with its inner space intact. "[   0] InitDll"
        // becomes "InitDll", and "DLL Name: KERNEL32.dll" becomes "kernel32.dll", lower-cased so
        // that later lookups ignore case.
        const auto line = rawLine.trim();
        if (line.startsWith ("Name ") && tables.exportName.isEmpty())
            tables.exportName = line.fromFirstOccurrenceOf ("Name", false, false).trim().fromFirstOccurrenceOf (" ", false, false);
        else if (line.startsWith ("DLL Name:"))
            tables.importedDlls.insert (line.fromFirstOccurrenceOf (":", false, false).trim().toLowerCase());
        else if (line == "[Ordinal/Name Pointer] Table")
            inExportNames = true;
        else if (inExportNames && line.startsWith ("["))
            tables.exports.insert (line.fromFirstOccurrenceOf ("]", false, false).trim());
        else if (inExportNames && line.isNotEmpty())
            inExportNames = false;
    }
    return tables;
}

/** The resource statements of a decompiled script, keyed by "<name> <type>",
    each with the LANGUAGE in force and its body. */
struct Resource
{
    juce::String language, body;
};

std::map<juce::String, Resource> resourcesIn (const juce::String& script)
{
    std::map<juce::String, Resource> result;
    // Both carry over from line to line: a LANGUAGE statement holds for the resources after it,
    // and the key stays until another known header replaces it. Lines before the first known
    // header are dropped.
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
            // The entry is created by the first line after its header, so a lookup that succeeds
            // means the header was found and something followed it.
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
        // The pieces are joined with nothing between them, as a piece may end in the middle of a
        // word or tag. Line breaks come only from the \n escapes inside the quotes.
        const auto trimmed = line.trim();
        if (trimmed.startsWithChar ('"') && trimmed.endsWithChar ('"'))
            text << trimmed.substring (1, trimmed.length() - 1);
    }
    // For example, the piece <a b=""c"">\n turns into <a b="c"> followed by a real line break.
    return text.replace ("\"\"", "\"").replace ("\\n", "\n");
}

std::map<juce::String, juce::String> stringValues (const juce::String& body)
{
    std::map<juce::String, juce::String> values;
    for (const auto& line : juce::StringArray::fromLines (body))
    {
        const auto trimmed = line.trim();
        // Translation is left out because its value is a pair of numbers, not a string; the
        // version test checks it separately.
        if (trimmed.startsWith ("VALUE \"") && ! trimmed.startsWith ("VALUE \"Translation\""))
        {
            juce::StringArray parts;
            // Naming the quote character keeps a comma inside a quoted value from splitting it.
            // VALUE "FileVersion", "1.0.0" gives two parts, stored as FileVersion and 1.0.0 once
            // trimmed and unquoted.
            parts.addTokens (trimmed.fromFirstOccurrenceOf ("VALUE ", false, false), ",", "\"");
            if (parts.size() == 2)
                values[parts[0].trim().unquoted()] = parts[1].trim().unquoted();
        }
    }
    return values;
}
} // namespace

TEST (WindowsModule, FixedVersionIsOneZeroZeroZeroWithEverythingElseZero)
{
    const auto compiled = readResources();
    ASSERT_GT (compiled.res.getSize(), 0u);

    // VS_FIXEDFILEINFO: the signature 0xFEEF04BD, then twelve 32-bit words.
    const juce::uint8 signature[] { 0xBD, 0x04, 0xEF, 0xFE };
    const auto* bytes = static_cast<const juce::uint8*> (compiled.res.getData());
    const auto size = compiled.res.getSize();
    size_t at = 0;
    // The 52 bytes are the 13 words of 4 bytes, signature included. Adding to the offset rather
    // than subtracting from the size avoids unsigned wrap-around when the data is shorter than the
    // block.
    while (at + 52 <= size && std::memcmp (bytes + at, signature, 4) != 0)
        ++at;
    ASSERT_LE (at + 52, size) << "no fixed version block";

    // Index 0 is the signature itself and index 1 the structure's own version, so the file version
    // starts at index 2.
    const auto word = [&] (int index)
    { return juce::ByteOrder::littleEndianInt (bytes + at + 4 * (size_t) index); };
    // The high 16 bits hold the major number and the low 16 the minor one: 0x0001 and 0x0000 give
    // 1.0.
    EXPECT_EQ (word (2), 0x00010000u) << "file version 1.0";
    EXPECT_EQ (word (3), 0x00000000u) << "file version .0.0";
    EXPECT_EQ (word (4), 0u) << "product version";
    EXPECT_EQ (word (5), 0u) << "product version";
    EXPECT_EQ (word (6), 0u) << "file flags mask";
    EXPECT_EQ (word (7), 0u) << "file flags";
    EXPECT_EQ (word (8), 0u) << "operating system";
    EXPECT_EQ (word (9), 0u) << "file type";
    EXPECT_EQ (word (10), 0u) << "file subtype";
}

TEST (WindowsModule, VersionStringsAreUsEnglishCodePage1252)
{
    const auto compiled = readResources();
    const auto found = resourcesIn (compiled.script);
    ASSERT_EQ (found.count ("1 VERSIONINFO"), 1u) << compiled.script;

    const auto& version = found.at ("1 VERSIONINFO");
    // The primary language is 9 and the sublanguage 1, which combine as 1 * 1024 + 9 = 1033, or
    // 0x409.
    EXPECT_EQ (version.language, "9, 1") << "LANG_ENGLISH, SUBLANG_ENGLISH_US";
    // The block name is two hex numbers run together: language 0409 and code page 04E4, which is
    // 1252. It has to agree with the Translation pair below.
    EXPECT_TRUE (version.body.contains ("BLOCK \"040904E4\"")) << version.body;
    EXPECT_TRUE (version.body.contains ("VALUE \"Translation\", 0x409, 1252")) << version.body;

    const std::map<juce::String, juce::String> expected {
        { "CompanyName", "DAVU" },
        { "FileDescription", "The Orvanti" },
        { "FileVersion", "1.0.0" },
        { "ProductName", "The Orvanti" },
        { "ProductVersion", "1.0.0" },
    };
    // Whole maps are compared, so an extra string fails the test just as a missing or changed one
    // does.
    EXPECT_EQ (stringValues (version.body), expected);
}

TEST (WindowsModule, ManifestRunsAsInvokerWithCommonControlsSix)
{
    const auto compiled = readResources();
    const auto found = resourcesIn (compiled.script);
    ASSERT_EQ (found.count ("2 24"), 1u) << "manifest: type 24, ID 2\n"
                                         << compiled.script;

    const auto& manifest = found.at ("2 24");
    EXPECT_EQ (manifest.language, "9, 1") << "language 1033";

    // A null result means the joined text did not parse as XML. The element pointers below belong
    // to this object and stay valid only while it lives.
    const auto xml = juce::parseXML (rawDataText (manifest.body));
    ASSERT_NE (xml, nullptr) << rawDataText (manifest.body);

    // The walk goes down one element per name. Once a step finds nothing the pointer stays null,
    // so the single ASSERT after the loop covers a gap at any depth.
    const auto* level = xml->getChildByName ("trustInfo");
    for (const auto* name : { "security", "requestedPrivileges", "requestedExecutionLevel" })
        level = level != nullptr ? level->getChildByName (name) : nullptr;
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getStringAttribute ("level"), "asInvoker");
    EXPECT_EQ (level->getStringAttribute ("uiAccess"), "false");

    const auto* identity = xml->getChildByName ("dependency");
    for (const auto* name : { "dependentAssembly", "assemblyIdentity" })
        identity = identity != nullptr ? identity->getChildByName (name) : nullptr;
    ASSERT_NE (identity, nullptr);
    EXPECT_EQ (identity->getStringAttribute ("type").toLowerCase(), "win32");
    EXPECT_EQ (identity->getStringAttribute ("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ (identity->getStringAttribute ("version"), "6.0.0.0");
    EXPECT_EQ (identity->getStringAttribute ("processorArchitecture"), "*");
    EXPECT_EQ (identity->getStringAttribute ("language"), "*");
}

TEST (WindowsModule, ExportsOnlyTheThreeEntryPointsUnderItsOwnName)
{
    const auto tables = readTables();
    // Set equality fails on an additional export as well as on a missing one; their order in the
    // table does not matter.
    EXPECT_EQ (tables.exports, (std::set<juce::String> { "ExitDll", "GetPluginFactory", "InitDll" }));
    EXPECT_EQ (tables.exportName, "The Orvanti.vst3");
}

TEST (WindowsModule, ImportsOnlySystemDllsAndTheSystemCRuntime)
{
    // Anything else would have to ship beside the module: MinGW's C++ runtime
    // (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), zlib1, a png or jpeg DLL.
    // A change of C runtime (ucrtbase, api-ms-win-crt-*) shows here too.
    const std::set<juce::String> system {
        "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d2d1.dll", "d3d11.dll", "dbghelp.dll", "dcomp.dll", "dwmapi.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "sapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uuid.dll", "version.dll", "wininet.dll", "winmm.dll", "winspool.drv", "ws2_32.dll"
    };
    const auto tables = readTables();
    // Without this, an empty table, such as one left by a failed objdump, would pass the loop
    // below without checking anything.
    ASSERT_FALSE (tables.importedDlls.empty());
    EXPECT_EQ (tables.importedDlls.count ("msvcrt.dll"), 1u);
    for (const auto& dll : tables.importedDlls)
        EXPECT_EQ (system.count (dll), 1u) << dll << " is not a Windows system DLL";
}
