// JUCE's X11 declarations come with the X headers, whose macros (None, Status, Bool...) must not
// reach other sources: this file compiles on its own, outside the unity batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/JuceConnection.h"

namespace vardextest
{
int roundTripOnJucesConnection()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return -1;
    auto* display = windowSystem->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSync (display, False);
    return x->xEventsQueued (display, QueuedAlready);
   #else
    return -1;
   #endif
}
} // namespace vardextest
