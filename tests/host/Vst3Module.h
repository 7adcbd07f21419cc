#pragma once

// The module seen through the VST3 SDK's own interfaces, for what JUCE's
// hosting hides: factory and class infos, units, program lists, parameter
// flags and IDs, event buses, views and the raw component state.

#include "support/RawVst3.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <utility>
#include <vector>

namespace Vst3
{
using Steinberg::TUID;

juce::String toString (const Steinberg::char16* text);
juce::String toHex (const TUID id);

//==============================================================================
/** Owns one reference to an interface and releases it. */
template <typename Interface>
class Ptr
{
public:
    Ptr() = default;
    explicit Ptr (Interface* adopted)
        : object (adopted)
    {
    }
    ~Ptr() { reset(); }

    Ptr (Ptr&& other) noexcept
        : object (std::exchange (other.object, nullptr))
    {
    }
    Ptr& operator= (Ptr&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            object = std::exchange (other.object, nullptr);
        }
        return *this;
    }

    Ptr (const Ptr&) = delete;
    Ptr& operator= (const Ptr&) = delete;

    void reset()
    {
        if (object != nullptr)
            std::exchange (object, nullptr)->release();
    }

    Interface* get() const { return object; }
    Interface* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    /** A new reference to another interface of the same object, or empty. */
    template <typename Other>
    Ptr<Other> query (const TUID iid) const
    {
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (iid, &result) != Steinberg::kResultOk)
            return {};
        return Ptr<Other> (static_cast<Other*> (result));
    }

private:
    Interface* object = nullptr;
};

//==============================================================================
/** dlopen + ModuleEntry + GetPluginFactory; releases the factory, calls
    ModuleExit and unloads on destruction. */
class Module
{
public:
    explicit Module (const juce::File& sharedObject);
    ~Module();

    Steinberg::IPluginFactory* factory() const { return pluginFactory.get(); }
    Ptr<Steinberg::IPluginFactory3> factory3() const;

    std::vector<Steinberg::PClassInfoW> classes() const;

    /** The class ID of the first class in the given category. */
    bool findClass (const char* category, TUID result) const;

    template <typename Interface>
    Ptr<Interface> create (const TUID cid, const TUID iid) const
    {
        void* result = nullptr;
        if (pluginFactory->createInstance (cid, iid, &result) != Steinberg::kResultOk)
            return {};
        return Ptr<Interface> (static_cast<Interface*> (result));
    }

private:
    void* handle = nullptr;
    bool entered = false;
    Ptr<Steinberg::IPluginFactory> pluginFactory;

    JUCE_DECLARE_NON_COPYABLE (Module)
};

//==============================================================================
/** A host context that also offers the Linux run loop, as JUCE's hosting's does
    (given to the factory with IPluginFactory3::setHostContext): the module's
    message thread is then the host's, and its messages arrive only when the
    host runs a pass of its loop. */
class RunLoopHost final : public Steinberg::Vst::IHostApplication, public Steinberg::Linux::IRunLoop
{
public:
    /** One pass of the loop: every registered descriptor that is ready to read
        now is handed to its handler. */
    void runOnePass();

    /** The host context to hand the plug-in. */
    Steinberg::FUnknown* context() { return static_cast<Steinberg::Vst::IHostApplication*> (this); }

    Steinberg::tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // outlives the plug-in's use of it
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override;

private:
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
};

//==============================================================================
/** A component and its edit controller, created from the factory, initialised
    with a minimal host context (or the one given) and connected to each other directly (as
    JUCE's own host does). Terminated and released on destruction. */
class Plugin
{
public:
    explicit Plugin (const Module& module);
    Plugin (const Module& module, Steinberg::FUnknown* hostContext);
    ~Plugin();

    Ptr<Steinberg::Vst::IComponent> component;
    Ptr<Steinberg::Vst::IEditController> controller;

    /** Runs one block of silence (stereo, 48 kHz) that carries the given
        parameter changes (ID, normalised value) at sample 0. */
    void processChanges (const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes);

private:
    Ptr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};
} // namespace Vst3
