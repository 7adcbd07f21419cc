#pragma once

// The pieces that the project's raw VST3 hosts (the cross-platform render host, the
// Windows editor host and the VST3 interface tests) share: only the VST3 SDK's
// interface headers, no JUCE, so that it builds for Windows too.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace RawVst3
{
using namespace Steinberg;

/** JUCE's hashed VST3 parameter ID of a text ID (String::hashCode, 31 × hash +
    character in 32 bits, then the top bit cleared for Studio One), computed here
    independently of JUCE. */
inline Vst::ParamID parameterId (const char* textId)
{
    uint32_t hash = 0;
    for (auto* c = textId; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (unsigned char) *c;
    return hash & 0x7fffffffu;
}

template <typename Interface>
struct Unknown : Interface
{
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, Interface::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // all outlive the plug-in's use of them
    uint32 PLUGIN_API release() override { return 1; }
};

struct HostApplication final : Unknown<Vst::IHostApplication>
{
    explicit HostApplication (const char16_t* nameIn)
        : hostName (nameIn)
    {
    }

    const char16_t* hostName;

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        std::copy (hostName, hostName + std::char_traits<char16_t>::length (hostName) + 1, name);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

/** A growable in-memory stream. */
struct Stream final : Unknown<IBStream>
{
    Stream() = default;
    explicit Stream (std::vector<char> initial)
        : bytes (std::move (initial))
    {
    }

    std::vector<char> bytes;
    size_t position = 0;

    void rewind() { position = 0; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = std::min ((size_t) std::max (numBytes, 0), bytes.size() - position);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto n = (size_t) std::max (numBytes, 0);
        bytes.resize (std::max (bytes.size(), position + n));
        if (n > 0)
            std::memcpy (bytes.data() + position, buffer, n);
        position += n;
        if (numBytesWritten != nullptr)
            *numBytesWritten = (int32) n;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) bytes.size()
                                                                                     : 0;
        if (base + pos < 0 || base + pos > (int64) bytes.size())
            return kInvalidArgument;
        position = (size_t) (base + pos);
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = (int64) position;
        return kResultOk;
    }
};

/** A parameter's change in one block: one point, at sample 0. */
struct Point final : Unknown<Vst::IParamValueQueue>
{
    Point() = default;
    Point (Vst::ParamID idIn, double valueIn)
        : id (idIn)
        , value (valueIn)
    {
    }

    Vst::ParamID id = 0;
    double value = 0.0;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kInvalidArgument;
        offset = 0;
        v = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kNotImplemented; }
};

/** The parameter changes of one block, one point each. */
struct Changes final : Unknown<Vst::IParameterChanges>
{
    std::vector<Point> points;

    int32 PLUGIN_API getParameterCount() override { return (int32) points.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) points.size() ? &points[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
};

/** One block of 32-bit stereo audio in and out, as a host hands it to
    IAudioProcessor::process; the caller adds the changes and the transport. */
struct StereoBlock
{
    StereoBlock (float** inputs, float** outputs, int32 numSamples)
    {
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }

    StereoBlock (const StereoBlock&) = delete; // data points into the block itself
    StereoBlock& operator= (const StereoBlock&) = delete;

    Vst::AudioBusBuffers inBus, outBus;
    Vst::ProcessData data;
};
} // namespace RawVst3
