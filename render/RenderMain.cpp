#include "PresetOption.h"
#include "RenderError.h"
#include "RenderJob.h"
#include "RenderOptions.h"
#include "io/InterruptCleanup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <string>
#include <vector>

namespace
{
int run (const std::vector<std::string>& arguments)
{
    const auto options = parseRenderOptions (arguments);

    if (options.showHelp)
    {
        std::cout << renderUsage();
        return 0;
    }

    if (options.showVersion)
    {
        std::cout << "orvanti-render " ORVANTI_VERSION "\n";
        return 0;
    }

    if (options.listPresets)
    {
        std::cout << PresetOption::list();
        return 0;
    }

    return RenderJob (options).run();
}
} // namespace

int main (int argc, char* argv[])
{
    // VST3 hosting needs JUCE's message manager; this thread is its message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    InterruptCleanup::install();

    // As the bytes they are: a path need not be UTF-8.
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    try
    {
        return run (arguments);
    }
    catch (const std::exception& error)
    {
        // RenderError's messages, and the rare failure of the library (for
        // example memory for a very long file), each on one line.
        std::cerr << "orvanti-render: " << error.what() << std::endl;
        return 1;
    }
}
