#include "FocusMark.h"

#include "EditorLayout.h"

FocusMark::FocusMark (juce::Component& e)
    : editor (e)
{
    // Every click in the editor, on a control or not, hides the mark.
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusMark::~FocusMark()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);

    if (listenedTo != nullptr)
        listenedTo->removeKeyListener (this);
}

bool FocusMark::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Seen before the control handles the key, which it still gets; the focus
    // a Tab moves is marked when globalFocusChanged follows.
    keyboardDriven = true;
    update();
    return false;
}

void FocusMark::mouseDown (const juce::MouseEvent&)
{
    keyboardDriven = false;
    update();
}

void FocusMark::globalFocusChanged (juce::Component* focused)
{
    // Keys are heard on whatever holds the focus inside the editor (a knob's
    // text editor exists only while it is open), before it uses them.
    if (focused != listenedTo.getComponent())
    {
        if (listenedTo != nullptr)
            listenedTo->removeKeyListener (this);

        listenedTo = focused != nullptr && (focused == &editor || editor.isParentOf (focused)) ? focused : nullptr;

        if (listenedTo != nullptr)
            listenedTo->addKeyListener (this);
    }

    update();
}

juce::Component* FocusMark::focusedControl() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    while (focused != nullptr && focused->getParentComponent() != &editor)
        focused = focused->getParentComponent();

    return focused;
}

void FocusMark::update()
{
    auto* const nowMarked = keyboardDriven ? focusedControl() : nullptr;

    if (nowMarked == marked.getComponent())
        return;

    // The whole editor, only when the mark moves: a repaint of the ring alone
    // leaves the anti-aliased edges inside it up to 3 levels off on Windows.
    marked = nowMarked;
    editor.repaint();
}

void FocusMark::paint (juce::Graphics& g) const
{
    if (marked == nullptr)
        return;

    // The accent differs from the panel, every tile shade and the selectors by
    // at least 64 levels in one channel.
    g.setColour (OrvantiEditorLayout::accentColour);
    g.drawRect (areaAround (*marked), 2);
}
