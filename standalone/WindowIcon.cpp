#include "WindowIcon.h"

#include "OrvantiIcon.h"

juce::Image orvantiWindowIcon (int size)
{
    const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (OrvantiIcon::theorvanti_svg, OrvantiIcon::theorvanti_svgSize));

    if (svg == nullptr)
        return {};

    const auto drawable = juce::Drawable::createFromSVG (*svg);

    if (drawable == nullptr)
        return {};

    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    drawable->drawWithin (g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return icon;
}
