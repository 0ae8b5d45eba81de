#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet { class PluginState; }

/** The editor's whole content, 2000 x 1200 design units. For now it paints the
    selected skin's background (or a plain light fill when no skin is installed);
    the front panel's controls come with the main screen. */
class MainUI : public juce::Component
{
public:
    static constexpr int designWidth = 2000;
    static constexpr int designHeight = 1200;

    explicit MainUI (calvet::PluginState* state);
    ~MainUI() override;

    void paint (juce::Graphics&) override;

private:
    calvet::PluginState* state;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
