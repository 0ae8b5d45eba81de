#include "gui/frame/CalvetDefaultLookAndFeel.h"

namespace calvet
{

CalvetDefaultLookAndFeel::CalvetDefaultLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
}

CalvetDefaultLookAndFeel::~CalvetDefaultLookAndFeel() = default;

} // namespace calvet
