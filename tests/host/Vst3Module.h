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
/** A component and its edit controller, created from the factory, initialised
    with a minimal host context and connected to each other directly (as
    JUCE's own host does). Terminated and released on destruction. */
class Plugin
{
public:
    explicit Plugin (const Module& module);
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
