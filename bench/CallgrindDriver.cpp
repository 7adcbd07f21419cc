#include "BenchRig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs one case (the default pattern unless named) at 48 kHz in blocks of 512
// (or the size given) for a fixed number of frames inside measuredLoop, which
// callgrind is told to count alone; the preroll before it fills the four-second history.
//   orvanti_callgrind_driver [frames] [Default|AllPlay|AllStutter8At1_32|HostPlaying] [block size]

[[gnu::noinline]] void measuredLoop (ProcessorBench& bench, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        bench.processNextBlock();
}

int main (int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi (argv[1]) : 480000;
    const char* caseName = argc > 2 ? argv[2] : "Default";
    const int blockSize = argc > 3 ? std::atoi (argv[3]) : 512;

    if (blockSize < 1)
    {
        std::fprintf (stderr, "bad block size %s\n", argv[3]);
        return 1;
    }

    for (const auto& c : namedBenchCases)
    {
        if (std::strcmp (c.name, caseName) != 0)
            continue;

        ProcessorBench bench (c.benchCase, 48000.0, blockSize);
        bench.preroll (5.0);

        measuredLoop (bench, frames / blockSize);
        std::printf ("%s: %d frames\n", c.name, frames / blockSize * blockSize);
        return 0;
    }

    std::fprintf (stderr, "unknown case %s\n", caseName);
    return 1;
}
