#include "ComponentState.h"
#include "Vst3Module.h"
#include "support/HostedVst3.h"
#include "tests/state/HostileStateBlocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Steinberg;
using namespace ComponentState;

namespace
{
/** A stream of `size` bytes, made as they are read (`head`, then spaces), in pieces of at
    most 3000 bytes. It counts the bytes it hands out, and states its size when asked, as
    a host's memory stream does. */
class MadeStream final : public IBStream, public ISizeableStream
{
public:
    MadeStream (int64 sizeIn, Bytes headIn)
        : size (sizeIn)
        , head (std::move (headIn))
    {
    }

    int64 handedOut = 0;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, IBStream::iid))
            *obj = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (queried, ISizeableStream::iid))
            *obj = static_cast<ISizeableStream*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // outlives the plug-in's use of it
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = std::min<int64> ({ std::max (numBytes, 0), 3000, size - position });
        auto* bytes = static_cast<uint8_t*> (buffer);

        for (int64 i = 0; i < n; ++i, ++position)
            bytes[i] = position < (int64) head.size() ? head[(size_t) position] : (uint8_t) ' ';

        handedOut += n;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;

        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto target = (mode == kIBSeekCur ? position : mode == kIBSeekEnd ? size
                                                                                : 0)
                            + pos;

        if (target < 0 || target > size)
            return kInvalidArgument;

        position = target;

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& result) override
    {
        result = size;
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64) override { return kNotImplemented; }

private:
    const int64 size;
    const Bytes head;
    int64 position = 0;
};

/** The largest state the plug-in takes, with the wrapper's trailer. */
int64 largestComponentState()
{
    return (int64) withTrailer (Bytes ((size_t) HostileStateBlocks::sizeLimit), bypassData (false)).size();
}

/** The process's peak resident memory, in bytes (VmHWM). */
int64 peakMemory()
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stoll (line.substr (6)) * 1024;

    ADD_FAILURE() << "no VmHWM in /proc/self/status";
    return 0;
}

Bytes restorableBlock() { return StateBlocks::blockFromText (HostileStateBlocks::restorableText()); }
} // namespace

// Every case runs in a process of its own (peak memory is the whole process's): the
// wrapper once copied a state stream whole before the plug-in refused it, whatever its size.
TEST (HostedStateStream, AHugeStreamIsRefusedAfterTheLargestStateAndItsTrailerAndOneByte)
{
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module);
    ASSERT_TRUE (plugin.component);
    ASSERT_TRUE (setState (plugin, withTrailer (HostileStateBlocks::blockOf (StateBlocks::offDefaultSetting()), bypassData (false))));
    const auto before = componentState (plugin);

    MadeStream stream (300'000'000, restorableBlock());
    EXPECT_NE (plugin.component->setState (&stream), kResultOk);
    EXPECT_LE (stream.handedOut, largestComponentState() + 1);
    EXPECT_EQ (componentState (plugin), before) << "a refused stream changed the state";
    EXPECT_LT (peakMemory(), 100'000'000);
}

// The bound leaves room for the trailer: the largest block the plug-in takes still
// restores with it.
TEST (HostedStateStream, TheLargestStateWithItsTrailerIsReadWholeAndRestores)
{
    Vst3::Module module (HostedVst3::moduleFile());
    Vst3::Plugin plugin (module), own (module);
    ASSERT_TRUE (plugin.component && own.component);

    const auto largest = withTrailer (HostileStateBlocks::restorableBlockOfSize (HostileStateBlocks::sizeLimit), bypassData (false));
    ASSERT_EQ ((int64) largest.size(), largestComponentState());

    MadeStream stream ((int64) largest.size(), largest);
    EXPECT_EQ (plugin.component->setState (&stream), kResultOk);
    EXPECT_EQ (stream.handedOut, (int64) largest.size());

    ASSERT_TRUE (setState (own, withTrailer (HostileStateBlocks::blockOf (HostileStateBlocks::restorableSetting()), bypassData (false))));
    EXPECT_EQ (componentState (plugin), componentState (own)) << "the largest state did not restore its setting";
}
