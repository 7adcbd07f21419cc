#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

using namespace Steinberg;

namespace Vst3
{
namespace
{
    bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    /** The least a host context must offer; static, so never deleted. */
    class HostApplication final : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            if (sameIid (queriedIid, FUnknown_iid) || sameIid (queriedIid, Vst::IHostApplication_iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char16_t text[] = u"Orvanti host tests";
            std::copy (std::begin (text), std::end (text), name);
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    HostApplication hostApplication;

    /** Parameter changes of one block: one point per parameter at offset 0. */
    class SinglePointQueue final : public Vst::IParamValueQueue
    {
    public:
        SinglePointQueue (Vst::ParamID idIn, double valueIn)
            : id (idIn)
            , value (valueIn)
        {
        }

        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            if (sameIid (queriedIid, FUnknown_iid) || sameIid (queriedIid, Vst::IParamValueQueue_iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }
        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& valueOut) override
        {
            if (index != 0)
                return kInvalidArgument;
            sampleOffset = 0;
            valueOut = value;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    private:
        Vst::ParamID id;
        double value;
    };

    class ParameterChanges final : public Vst::IParameterChanges
    {
    public:
        explicit ParameterChanges (const std::vector<std::pair<Vst::ParamID, double>>& changes)
        {
            for (const auto& [id, value] : changes)
                queues.emplace_back (id, value);
        }

        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            if (sameIid (queriedIid, FUnknown_iid) || sameIid (queriedIid, Vst::IParameterChanges_iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return juce::isPositiveAndBelow (index, (int32) queues.size()) ? &queues[(size_t) index] : nullptr;
        }
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    private:
        std::vector<SinglePointQueue> queues;
    };
} // namespace

//==============================================================================
juce::String toString (const char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::String toHex (const TUID id)
{
    return juce::String::toHexString (id, (int) sizeof (TUID), 0).toUpperCase();
}

Vst::ParamID expectedParameterId (const char* textId)
{
    // JUCE: String::hashCode (31 × hash + character, 32-bit), then the top
    // bit cleared for Studio One compatibility.
    uint32 hash = 0;
    for (auto* c = textId; *c != 0; ++c)
        hash = 31u * hash + (uint32) (unsigned char) *c;
    return hash & 0x7fffffffu;
}

//==============================================================================
Module::Module (const juce::File& sharedObject)
{
    handle = dlopen (sharedObject.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "dlopen failed: " << dlerror();
        return;
    }

    using EntryProc = bool (*) (void*);
    auto* entry = reinterpret_cast<EntryProc> (dlsym (handle, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        ADD_FAILURE() << "ModuleEntry or GetPluginFactory is not exported";
        return;
    }

    entered = entry (handle);
    EXPECT_TRUE (entered) << "ModuleEntry";
    pluginFactory = Ptr<IPluginFactory> (getFactory());
    if (! pluginFactory)
        ADD_FAILURE() << "GetPluginFactory returned null";
}

Module::~Module()
{
    pluginFactory.reset();

    if (handle == nullptr)
        return;

    using ExitProc = bool (*)();
    if (auto* exitProc = reinterpret_cast<ExitProc> (dlsym (handle, "ModuleExit")); exitProc != nullptr && entered)
    {
        EXPECT_TRUE (exitProc()) << "ModuleExit";
    }

    dlclose (handle);
}

Ptr<IPluginFactory3> Module::factory3() const
{
    return pluginFactory.query<IPluginFactory3> (IPluginFactory3_iid);
}

std::vector<PClassInfoW> Module::classes() const
{
    std::vector<PClassInfoW> result;
    auto f3 = factory3();
    if (! f3)
        return result;

    for (int32 i = 0; i < f3->countClasses(); ++i)
    {
        PClassInfoW info {};
        if (f3->getClassInfoUnicode (i, &info) == kResultOk)
            result.push_back (info);
    }
    return result;
}

bool Module::findClass (const char* category, TUID result) const
{
    for (const auto& info : classes())
    {
        if (std::strcmp (info.category, category) == 0)
        {
            std::memcpy (result, info.cid, sizeof (TUID));
            return true;
        }
    }
    return false;
}

//==============================================================================
tresult PLUGIN_API MemoryStream::queryInterface (const TUID queriedIid, void** obj)
{
    if (sameIid (queriedIid, FUnknown_iid) || sameIid (queriedIid, IBStream_iid))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto count = std::min ((size_t) std::max (numBytes, 0), bytes.size() - std::min (position, bytes.size()));
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto count = (size_t) std::max (numBytes, 0);
    if (bytes.size() < position + count)
        bytes.resize (position + count);
    if (count > 0)
        std::memcpy (bytes.data() + position, buffer, count);
    position += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = (int64) position;
    else if (mode == kIBSeekEnd)
        base = (int64) bytes.size();

    const auto target = base + pos;
    if (target < 0)
        return kInvalidArgument;

    position = (size_t) target;
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64) position;
    return kResultOk;
}

//==============================================================================
Plugin::Plugin (const Module& module)
{
    TUID componentId {}, controllerId {};
    if (! module.findClass (kVstAudioEffectClass, componentId) || ! module.findClass (kVstComponentControllerClass, controllerId))
    {
        ADD_FAILURE() << "the factory lacks the component or the controller class";
        return;
    }

    component = module.create<Vst::IComponent> (componentId, Vst::IComponent_iid);
    controller = module.create<Vst::IEditController> (controllerId, Vst::IEditController_iid);
    if (! component || ! controller)
    {
        ADD_FAILURE() << "createInstance failed";
        return;
    }

    EXPECT_EQ (component->initialize (&hostApplication), kResultOk);
    EXPECT_EQ (controller->initialize (&hostApplication), kResultOk);

    componentPoint = component.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
    controllerPoint = controller.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
    if (componentPoint && controllerPoint)
    {
        componentPoint->connect (controllerPoint.get());
        controllerPoint->connect (componentPoint.get());
    }

    MemoryStream state;
    if (component->getState (&state) == kResultOk)
    {
        state.rewind();
        controller->setComponentState (&state);
    }
}

Plugin::~Plugin()
{
    if (componentPoint && controllerPoint)
    {
        componentPoint->disconnect (controllerPoint.get());
        controllerPoint->disconnect (componentPoint.get());
    }
    componentPoint.reset();
    controllerPoint.reset();

    if (controller)
        controller->terminate();
    if (component)
        component->terminate();
}

void Plugin::processChanges (const std::vector<std::pair<Vst::ParamID, double>>& changes)
{
    auto processor = component.query<Vst::IAudioProcessor> (Vst::IAudioProcessor_iid);
    ASSERT_TRUE (processor);

    constexpr int32 numSamples = 256;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, numSamples, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    std::vector<float> left (numSamples), right (numSamples), outLeft (numSamples), outRight (numSamples);
    float* inputs[] { left.data(), right.data() };
    float* outputs[] { outLeft.data(), outRight.data() };

    Vst::AudioBusBuffers input, output;
    input.numChannels = 2;
    input.channelBuffers32 = inputs;
    output.numChannels = 2;
    output.channelBuffers32 = outputs;

    ParameterChanges parameterChanges (changes);

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &parameterChanges;

    EXPECT_EQ (processor->process (data), kResultOk);

    processor->setProcessing (false);
    component->setActive (false);
}
} // namespace Vst3
