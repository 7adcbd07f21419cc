#include "engine/ParameterFacts.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
using Row = std::vector<std::string>;

juce::StringArray manualLines()
{
    const juce::File manual (ORVANTI_MANUAL_PATH);
    juce::StringArray lines;
    manual.readLines (lines);
    return lines;
}

/** The cells of the first table under the heading `heading` (its header and rule left
    out), trimmed, with their Markdown code marks removed. */
std::vector<Row> tableUnder (const juce::String& heading)
{
    const auto lines = manualLines();
    const auto start = lines.indexOf (heading);

    std::vector<Row> rows;
    if (start < 0)
        return rows;

    auto inTable = false;
    for (int i = start + 1; i < lines.size() && ! lines[i].startsWith ("#"); ++i)
    {
        const auto line = lines[i].trim();
        if (! line.startsWith ("|"))
        {
            if (inTable)
                break;
            continue;
        }

        if (! inTable)
        {
            inTable = true; // the header row
            continue;
        }

        if (line.startsWith ("|---"))
            continue;

        juce::StringArray cells;
        cells.addTokens (line.substring (1, line.endsWith ("|") ? line.length() - 1 : line.length()), "|", "");

        Row row;
        for (const auto& cell : cells)
            row.push_back (cell.trim().removeCharacters ("`").toStdString());
        rows.push_back (row);
    }
    return rows;
}

std::string join (const OrvantiParameters::ItemList& items)
{
    return items.texts().joinIntoString (", ").toStdString();
}

/** "Tempo (BPM)" -> "BPM". */
std::string unitOf (const char* name)
{
    return juce::String (name).fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).toStdString();
}

double numberIn (const std::string& text)
{
    return std::stod (text[0] == '+' ? text.substr (1) : text);
}

std::string patternLetters()
{
    std::string letters;
    for (const auto mode : OrvantiParameters::defaultPattern)
        letters += mode == OrvantiParameters::off ? 'O' : mode == OrvantiParameters::play ? 'P'
                                                                                          : 'S';
    return letters;
}
} // namespace

// A guitarist reads the ranges and defaults in the manual; a host shows them from the
// table. Any row that parts from the table, or one missing or extra, fails here.
TEST (PlayersManual, StatesEveryParametersChoicesOrRangeAndDefaultAsTheParameterTableDoes)
{
    using namespace OrvantiParameters;

    const auto rows = tableUnder ("## The controls at a glance");
    ASSERT_EQ (rows.size(), 1 + options.size() + controls.size()) << "the steps, the three options and the four knobs, one row each";

    for (const auto& row : rows)
        ASSERT_EQ (row.size(), 4u) << row[0];

    EXPECT_EQ (rows[0][0], (stepName (1) + " to " + stepName (numSteps)).toStdString());
    EXPECT_EQ (rows[0][2], join (stepItems));
    EXPECT_EQ (rows[0][3].substr (0, numSteps + 1), patternLetters() + " ") << "the default pattern, step 1 first";

    for (size_t k = 0; k < options.size(); ++k)
    {
        const auto& row = rows[1 + k];
        SCOPED_TRACE (options[k].name);
        EXPECT_EQ (row[0], options[k].name);
        EXPECT_EQ (row[2], join (options[k].items));
        EXPECT_EQ (row[3], options[k].items.textOf (options[k].defaultIndex));
    }

    const std::regex range { R"(([-+]?[0-9.]+) to ([-+]?[0-9.]+) (\S+))" };
    const std::regex value { R"(([-+]?[0-9.]+) (\S+))" };

    for (size_t k = 0; k < controls.size(); ++k)
    {
        const auto& row = rows[1 + options.size() + k];
        const auto& control = controls[k];
        SCOPED_TRACE (control.name);
        EXPECT_EQ (row[0], control.name);

        std::smatch m;
        ASSERT_TRUE (std::regex_match (row[2], m, range)) << row[2];
        EXPECT_EQ (numberIn (m[1]), (double) control.minimum);
        EXPECT_EQ (numberIn (m[2]), (double) control.maximum);
        EXPECT_EQ (m[3], unitOf (control.name));

        ASSERT_TRUE (std::regex_match (row[3], m, value)) << row[3];
        EXPECT_EQ (numberIn (m[1]), (double) control.defaultValue);
        EXPECT_EQ (m[2], unitOf (control.name));
    }
}

TEST (PlayersManual, ListsEveryFactoryPresetInTheOrderHostsListThemWithWhatItDoes)
{
    const auto rows = tableUnder ("## Factory presets");
    ASSERT_EQ (rows.size(), FactoryPresets::all.size());

    for (size_t k = 0; k < rows.size(); ++k)
    {
        ASSERT_EQ (rows[k].size(), 2u);
        EXPECT_EQ (rows[k][0], FactoryPresets::all[k].name);
        EXPECT_EQ (rows[k][1], FactoryPresets::all[k].description);
    }
}

// The packages render the manual with its pictures embedded: a picture moved or renamed
// would leave a hole in the installed page (or stop the rendering).
TEST (PlayersManual, LinksOnlyToFilesThatExistInTheSourceTree)
{
    const juce::File manual (ORVANTI_MANUAL_PATH);
    const auto text = manual.loadFileAsString().toStdString();
    const std::regex link { R"(\]\(([^)#:]+)\))" };

    auto links = 0;
    for (std::sregex_iterator it (text.begin(), text.end(), link), end; it != end; ++it, ++links)
        EXPECT_TRUE (manual.getSiblingFile ((*it)[1].str()).existsAsFile()) << (*it)[1].str();

    EXPECT_GE (links, 1) << "the editor's picture";
}
