#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

/** Marks a widget that can take part in drags (knobs and switches). It only carries
    data: the widget itself and two flags that each widget sets at construction. */
class DragComponent
{
public:
    DragComponent (juce::Component* self, bool firstFlag, bool secondFlag) noexcept
        : dragSelf (self), dragFlagA (firstFlag), dragFlagB (secondFlag)
    {
    }

    juce::Component* dragSelf = nullptr;
    bool dragFlagA = false;
    bool dragFlagB = false;
};

} // namespace calvet
