#include "DisplayCheck.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace DisplayCheck
{
std::string problem()
{
    // JUCE falls back to ":0" without DISPLAY, which from an ssh session is
    // someone else's screen, if anyone's.
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "no DISPLAY is set";

    // The library JUCE loads, loaded the same way: at run time.
    constexpr auto library = "libX11.so.6";
    void* x11 = dlopen (library, RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return std::string ("cannot load the X library ") + library + " (" + dlerror() + ")";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));

    std::string result;
    if (openDisplay == nullptr || closeDisplay == nullptr)
        result = std::string ("cannot use the X library ") + library;
    else
    {
        // JUCE tries twice: a server may refuse a connection now and then.
        void* display = nullptr;
        for (int attempt = 0; attempt < 3 && display == nullptr; ++attempt)
        {
            if (attempt > 0)
                usleep (100 * 1000);
            display = openDisplay (name);
        }

        if (display != nullptr)
            closeDisplay (display);
        else
            result = std::string ("cannot open the display \"") + name + "\"";
    }

    dlclose (x11);
    return result;
}
} // namespace DisplayCheck
