#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

using namespace Steinberg;

namespace Vst3
{
namespace
{
    // The plug-ins receive this object's address in initialize(), so it has static lifetime and
    // outlives them.
    RawVst3::HostApplication hostApplication (u"Orvanti host tests");
} // namespace

//==============================================================================
juce::String toString (const char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::String toHex (const TUID id)
{
    // The parameter is really a pointer, so the size comes from the type. Group size 0 leaves out
    // spaces: 16 bytes become 32 digits, in memory order.
    return juce::String::toHexString (id, (int) sizeof (TUID), 0).toUpperCase();
}

//==============================================================================
Module::Module (const juce::File& sharedObject)
{
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    handle = dlopen (sharedObject.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        ADD_FAILURE() << "dlopen failed: " << dlerror();
        return;
    }

    using EntryProc = bool (*) (void*);
    auto* entry = reinterpret_cast<EntryProc> (dlsym (handle, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));

    // After this return the handle is set but entered is false, so the destructor unloads without
    // calling ModuleExit.
    if (entry == nullptr || getFactory == nullptr)
    {
        ADD_FAILURE() << "ModuleEntry or GetPluginFactory is not exported";
        return;
    }

    entered = entry (handle);
    EXPECT_TRUE (entered) << "ModuleEntry";
    // GetPluginFactory hands over a reference, which Ptr adopts without adding another.
    pluginFactory = Ptr<IPluginFactory> (getFactory());
    if (! pluginFactory)
        ADD_FAILURE() << "GetPluginFactory returned null";
}

Module::~Module()
{
    // Releasing runs code inside the module, so it must come before dlclose; the member's own
    // destructor would run too late.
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

    // A class whose info cannot be read is left out, so an index in the result can differ from the
    // factory's.
    for (int32 i = 0; i < f3->countClasses(); ++i)
    {
        PClassInfoW info {};
        if (f3->getClassInfoUnicode (i, &info) == kResultOk)
            result.push_back (info);
    }
    return result;
}

// Copies the ID out, since the list is a temporary. When nothing matches, result stays untouched.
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
void RunLoopHost::runOnePass()
{
    std::vector<pollfd> ready;
    for (const auto& entry : handlers)
        ready.push_back ({ entry.second, POLLIN, 0 });

    if (::poll (ready.data(), (nfds_t) ready.size(), 0) <= 0)
        return;

    // A handler may unregister itself or others while it runs: look each one up again.
    const auto registered = handlers;
    for (size_t i = 0; i < ready.size(); ++i)
        if ((ready[i].revents & POLLIN) != 0 && std::find (handlers.begin(), handlers.end(), registered[i]) != handlers.end())
            registered[i].first->onFDIsSet (registered[i].second);
}

tresult PLUGIN_API RunLoopHost::queryInterface (const TUID queried, void** obj)
{
    if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, Vst::IHostApplication::iid))
        *obj = static_cast<Vst::IHostApplication*> (this);
    else if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*> (this);
    else
        *obj = nullptr;
    return *obj != nullptr ? kResultOk : kNoInterface;
}

tresult PLUGIN_API RunLoopHost::getName (Vst::String128 name)
{
    return hostApplication.getName (name);
}

tresult PLUGIN_API RunLoopHost::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API RunLoopHost::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handlers.emplace_back (handler, fd);
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::unregisterEventHandler (Linux::IEventHandler* handler)
{
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& entry)
                        { return entry.first == handler; }),
        handlers.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoopHost::registerTimer (Linux::ITimerHandler*, Linux::TimerInterval)
{
    return kNotImplemented; // JUCE's client asks for none
}

tresult PLUGIN_API RunLoopHost::unregisterTimer (Linux::ITimerHandler*)
{
    return kNotImplemented;
}

//==============================================================================
Plugin::Plugin (const Module& module)
    : Plugin (module, &hostApplication)
{
}

Plugin::Plugin (const Module& module, FUnknown* hostContext)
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

    EXPECT_EQ (component->initialize (hostContext), kResultOk);
    EXPECT_EQ (controller->initialize (hostContext), kResultOk);

    componentPoint = component.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
    controllerPoint = controller.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
    if (componentPoint && controllerPoint)
    {
        componentPoint->connect (controllerPoint.get());
        controllerPoint->connect (componentPoint.get());
    }

    RawVst3::Stream state;
    if (component->getState (&state) == kResultOk)
    {
        state.rewind();
        controller->setComponentState (&state);
    }
}

Plugin::~Plugin()
{
    // Undoes the setup backwards: disconnect while both sides are alive, drop the connection
    // points, then terminate.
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
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_TRUE (processor);

    constexpr int32 numSamples = 256;
    // The setup must precede activation. The calls at the end switch processing and the component
    // off again, so that a later call can repeat the sequence.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, numSamples, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    // The vectors start at zero, which makes the input silent.
    std::vector<float> left (numSamples), right (numSamples), outLeft (numSamples), outRight (numSamples);
    float* inputs[] { left.data(), right.data() };
    float* outputs[] { outLeft.data(), outRight.data() };

    RawVst3::Changes parameterChanges;
    for (const auto& [id, value] : changes)
        parameterChanges.points.emplace_back (id, value);

    RawVst3::StereoBlock buffers (inputs, outputs, numSamples);
    buffers.data.inputParameterChanges = &parameterChanges;

    EXPECT_EQ (processor->process (buffers.data), kResultOk);

    processor->setProcessing (false);
    component->setActive (false);
}
} // namespace Vst3
