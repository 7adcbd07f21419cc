#include "HostileStateBlocks.h"
#include "StateBlocks.h"
#include "support/CountingHooks.h"

#include <gtest/gtest.h>

#include <clocale>

// What a restore costs grows with the block, never faster: the framework's XML reader
// once built a long attribute value one piece at a time, allocating (and copying) the
// whole value again for each, so a 256 KiB block of character references took most of a
// second. The bytes allocated count that work without timing it.
TEST (StateRestoreCost, EveryHostileBlockAllocatesInProportionToItsSize)
{
    ASSERT_NE (std::setlocale (LC_ALL, "C.UTF-8"), nullptr);

    for (const auto& row : HostileStateBlocks::xmlRows())
    {
        const auto block = row.block();
        OrvantiProcessor processor;

        CountingHooks::arm();
        StateBlocks::restore (processor, block);
        const auto counts = CountingHooks::disarm();

        // The parsed elements (the most: an attribute node for every 9 bytes), the restored tree
        // and the listeners' work, with room to spare.
        EXPECT_LE (counts.bytesAllocated, 64 * block.size() + 256 * 1024) << row.name << ": " << block.size() << " bytes";
    }

    std::setlocale (LC_ALL, "C");
}
