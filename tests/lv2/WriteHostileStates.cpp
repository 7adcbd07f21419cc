// Writes every hostile state text of tests/state/HostileStateBlocks.h as a state folder
// that an LV2 host loads (jalv -l FOLDER): one folder per row, named for it, and a line
// "NAME restores|ignored" per row on standard output.

#include "tests/state/HostileStateBlocks.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " OUTPUT-FOLDER\n";
        return 2;
    }

    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    for (const auto& row : HostileStateBlocks::base64Rows())
    {
        const auto folder = output.getChildFile (row.name);

        if (! folder.createDirectory())
            return 1;

        const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
        const auto manifest = prefixes + "<state.ttl> a pset:Preset ;\n    lv2:appliesTo <urn:davu:orvanti> ;\n    rdfs:seeAlso <state.ttl> .\n";
        const auto state = prefixes + "<> a pset:Preset ;\n    lv2:appliesTo <urn:davu:orvanti> ;\n    state:state [\n        <urn:davu:orvanti:StateString> \""
                           + juce::String (row.text()) + "\"\n    ] .\n";

        if (! folder.getChildFile ("manifest.ttl").replaceWithText (manifest) || ! folder.getChildFile ("state.ttl").replaceWithText (state))
            return 1;

        std::cout << row.name << (row.restored.has_value() ? " restores\n" : " ignored\n");
    }

    return 0;
}
