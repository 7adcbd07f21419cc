#include "OrvantiEditor.h"

void OrvantiEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b202a));
}

void OrvantiEditor::timerCallback()
{
    repaint (getLocalBounds());
}
