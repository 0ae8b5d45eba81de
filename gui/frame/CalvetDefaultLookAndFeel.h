#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet
{

class PluginState;

/** The framework's look-and-feel for the editor. It keeps a plain pointer back to
    the plug-in state that owns it (set right after creation), so drawing code can
    read the instance's state. */
class CalvetDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CalvetDefaultLookAndFeel();
    ~CalvetDefaultLookAndFeel() override;

    void setPluginState (PluginState* state) noexcept { pluginState = state; }
    PluginState* getPluginState() const noexcept { return pluginState; }

protected:
    PluginState* pluginState = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalvetDefaultLookAndFeel)
};

} // namespace calvet
