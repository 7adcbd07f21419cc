#pragma once

#include "StateBlockText.h"
#include "plugin/OrvantiProcessor.h"
#include "support/ParameterSetting.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Helpers that restore, save and set an OrvantiProcessor, beside the block writers. */
namespace StateBlocks
{
inline void restore (OrvantiProcessor& processor, const Bytes& block)
{
    processor.setStateInformation (block.empty() ? nullptr : block.data(), (int) block.size());
}

/** The XML of a saved block, read back without the framework's reader. */
inline std::unique_ptr<juce::XmlElement> savedXml (OrvantiProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return xmlOfBlock (static_cast<const uint8_t*> (block.getData()), block.getSize());
}

inline juce::RangedAudioParameter& parameter (OrvantiProcessor& processor, const juce::String& id)
{
    return TestSupport::rangedParameter (processor, id);
}

inline float raw (OrvantiProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

inline void applySetting (OrvantiProcessor& processor, const std::vector<std::pair<juce::String, float>>& setting)
{
    for (const auto& [id, value] : setting)
        TestSupport::setInOwnUnits (processor, id, value);
}
} // namespace StateBlocks
