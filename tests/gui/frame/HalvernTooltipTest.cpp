/*
 * Checks that the editor's tooltip window takes its on or off state from Settings.txt in the data
 * folder, and that the switch then overrides it both ways. Each case gets its own folder,
 * processor and editor.
 */
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "support/TestEnvironment.h"

TEST (HalvernTooltip, FollowsTheSettingAndTheSwitch)
{
    struct Case
    {
        const char* settings; // nullptr: no "Settings.txt"
        bool disabled;
    };
    const Case cases[] = {
        { nullptr, false },
        { "<Settings DisableTooltips=\"0\"/>", false },
        { "<Settings DisableTooltips=\"1\"/>", true },
    };
    for (const auto& c : cases)
    {
        const auto folder = vardextest::makeTemporaryFolder ("tooltips");
        // A null leaves the folder without the file, and tooltips must then be on.
        if (c.settings != nullptr)
        {
            ASSERT_TRUE (folder.getChildFile ("Settings.txt").replaceWithText (c.settings));
        }
        VardexAudioProcessor processor;
        processor.getPluginState().setDataFolder (folder);
        // Declared after the processor so that it is destroyed first, as JUCE requires of an
        // editor.
        std::unique_ptr<VardexAudioProcessorEditor> editor (
            dynamic_cast<VardexAudioProcessorEditor*> (processor.createEditor()));

        auto& tips = editor->getTooltipWindow();
        juce::TextButton withTip ("button");
        withTip.setTooltip ("Turns it on");
        EXPECT_EQ (tips.areTooltipsDisabled(), c.disabled);
        EXPECT_EQ (tips.getTipDelay(), c.disabled ? 250000000 : 3000);
        // Switched on it answers as JUCE's window does (which, for a process in the
        // background, is no tip either); switched off it never gives one.
        EXPECT_EQ (tips.getTipFor (withTip), c.disabled ? juce::String() : tips.juce::TooltipWindow::getTipFor (withTip));
        // Compares addresses: the window must use the plugin state's own look-and-feel object.
        EXPECT_EQ (&tips.getLookAndFeel(), static_cast<juce::LookAndFeel*> (processor.getPluginState().getLookAndFeel()));
        EXPECT_TRUE (tips.isAlwaysOnTop());
        EXPECT_FALSE (tips.isOpaque());

        // The settings page's switch, both ways.
        tips.setTooltipsDisabled (! c.disabled);
        EXPECT_EQ (tips.getTipDelay(), ! c.disabled ? 250000000 : 3000);
        // Only the off state has a fixed answer, an empty tip.
        if (! c.disabled)
        {
            EXPECT_TRUE (tips.getTipFor (withTip).isEmpty());
        }
        // Switching back must restore the first delay.
        tips.setTooltipsDisabled (c.disabled);
        EXPECT_EQ (tips.getTipDelay(), c.disabled ? 250000000 : 3000);
    }
}
