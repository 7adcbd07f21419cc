#include "BenchRig.h"

#include <cstdio>
#include <cstdlib>

// Runs the default pattern at 48 kHz in blocks of 512 for a fixed number of
// frames inside measuredLoop, which callgrind is told to count alone; the
// preroll before it fills the four-second history.

[[gnu::noinline]] void measuredLoop (ProcessorBench& bench, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        bench.processNextBlock();
}

int main (int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi (argv[1]) : 480000;
    constexpr int blockSize = 512;

    ProcessorBench bench (BenchCase::defaultPattern, 48000.0, blockSize);
    bench.preroll (5.0);

    measuredLoop (bench, frames / blockSize);
    std::printf ("%d frames\n", frames / blockSize * blockSize);
    return 0;
}
