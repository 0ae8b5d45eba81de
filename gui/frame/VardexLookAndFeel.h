#pragma once

#include "gui/frame/CalvetDefaultLookAndFeel.h"

/** The product's look-and-feel. The processor puts it into the plug-in state in
    place of the framework's default one. */
class VardexLookAndFeel : public calvet::CalvetDefaultLookAndFeel
{
public:
    VardexLookAndFeel();
    ~VardexLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VardexLookAndFeel)
};
