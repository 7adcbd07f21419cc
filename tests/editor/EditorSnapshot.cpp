// Writes a PNG of the editor as a host would show it: all controls at their
// defaults, the clock running at 120 BPM with the fifth step lit.
//   EditorSnapshot <output.png>

#include "editor/OrvantiEditor.h"
#include "plugin/OrvantiProcessor.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: EditorSnapshot <output.png>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    OrvantiProcessor processor;
    LiveStatus status;
    status.currentStep.store (4);
    status.currentBpm.store (120.0f);
    status.clockRunning.store (true);

    const auto editor = std::make_unique<OrvantiEditor> (processor, processor.getValueTreeState(), status);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "EditorSnapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
