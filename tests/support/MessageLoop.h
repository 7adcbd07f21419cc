#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// One step of JUCE's Linux message loop, declared here because nothing public
// does it: the plug-in is built without modal loops, so
// MessageManager::runDispatchLoopUntil does not exist, and stopping
// runDispatchLoop forbids every later message. The one declaration of a JUCE
// internal in the tests.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace TestSupport
{
/** Runs the message loop for a while, as a host's message thread would. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace TestSupport
