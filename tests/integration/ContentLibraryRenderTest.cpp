// The content library end to end against temporary content folders: a new pack gets its
// tile, is zipped, installed into a second content folder, browsed, one of its presets is
// loaded and heard through the built VST3, and marked as a favourite.
#include <gtest/gtest.h>
#include "content/library/Expansions.h"
#include "content/library/PresetBrowser.h"
#include "core/PluginState.h"
#include "core/QuixAudioParameter.h"
#include "core/VardexAudioProcessor.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/AudioFixtures.h"

namespace ContentLibraryRenderTests
{

namespace
{
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** One content folder with its state and its sound-pack page. */
struct ContentRoot
{
    juce::File content;
    calvet::PluginState state { nullptr };
    Expansions page;
    juce::StringArray messages;

    explicit ContentRoot (const juce::String& name) : content (vardextest::makeTemporaryFolder (name))
    {
        content.getChildFile ("Expansions/Factory").createDirectory();
        content.getChildFile ("Settings.txt").replaceWithText ("<Settings/>");
        state.setDataFolder (content);
        state.setPresetLocation (content.getChildFile ("Expansions"), "vardexPreset");
        page.attach (&state);
        page.getList().showMessage = [this] (const juce::String& m) { messages.add (m); };
        page.setBounds (0, 0, 880, 600);
    }

    juce::File expansions() const { return content.getChildFile ("Expansions"); }
    ExpansionList& list() { return page.getList(); }
    ImageDropButton* tile (const juce::String& name)
    {
        for (int i = 0; i < list().getContent().getNumTiles(); ++i)
            if (list().getContent().getTile (i)->getName() == name)
                return list().getContent().getTile (i);
        return nullptr;
    }
    /** Until the job has ended and the page has shown its outcome: a job leaves the pool
        before its outcome reaches the message thread. */
    bool waitForJob()
    {
        return pumpUntil ([this]
        {
            return list().getProgressTile() == nullptr && ! list().getWorker().isBusy() && ! list().getWorker().hasOutcomeToShow();
        });
    }
};

struct Recorder : PresetBrowser::Listener
{
    juce::Array<juce::File> presets;
    void folderSelected (const juce::File&) override {}
    void presetSelected (const juce::File& f) override { presets.add (f); }
};

double renderRms (const juce::File& preset, const juce::File& out)
{
    juce::String output;
    const int status = vardextest::runProcess ({ VARDEX_RENDER_PATH, "--plugin", VARDEX_VST3_PATH, "--out", out.getFullPathName(),
                                                 "--preset", preset.getFullPathName(), "--notes", "48,60,64", "--seconds", "1" },
                                               output);
    EXPECT_EQ (status, 0) << output;
    std::unique_ptr<juce::AudioFormatReader> reader (vardextest::openWav (out));
    if (reader == nullptr)
        return -1.0;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
}
} // namespace

TEST (ContentLibraryRender, CreateZipInstallBrowseLoadAndFavouriteAPack)
{
    ContentRoot first ("libraryFirst"), second ("librarySecond");

    // Create the pack: its folder, its tile with the default picture.
    ASSERT_TRUE (first.page.createExpansion ("Road Test"));
    first.list().refresh (true);
    auto* tile = first.tile ("Road Test");
    ASSERT_NE (tile, nullptr);
    EXPECT_TRUE (tile->getNormalImage().isValid());

    // Two presets made through the plug-in's own state: one at full level, one much quieter.
    const auto bass = first.expansions().getChildFile ("Road Test/Presets/BASS");
    {
        VardexAudioProcessor processor;
        ASSERT_TRUE (processor.getPluginState().savePresetFile (bass.getChildFile ("Full.vardexPreset")));
        auto* volume = processor.getPluginState().getParameter ("vol");
        ASSERT_NE (volume, nullptr);
        volume->setValue (0.75f); // about -20 dB against -3 dB
        ASSERT_TRUE (processor.getPluginState().savePresetFile (bass.getChildFile ("Quiet.vardexPreset")));
    }

    // Zip it, and install the archive into the second content folder.
    first.list().zipRequested ("Road Test", tile);
    ASSERT_TRUE (first.waitForJob());
    const auto archive = first.expansions().getChildFile ("Road Test.vardexExpansion");
    ASSERT_TRUE (archive.existsAsFile());
    ASSERT_NE (first.list().getSuccessScreen(), nullptr);

    second.list().fileDropped (archive.getFullPathName());
    ASSERT_TRUE (second.waitForJob());
    EXPECT_TRUE (second.messages.isEmpty()) << second.messages.joinIntoString ("\n");
    auto* installed = second.tile ("Road Test");
    ASSERT_NE (installed, nullptr);
    EXPECT_TRUE (installed->getNormalImage().isValid());

    // Browse the installed pack and pick the quiet preset by clicking its row.
    PresetBrowser browser (second.expansions().getChildFile ("Road Test/Presets"),
                           second.expansions().getChildFile ("Favorites/Presets"), nullptr, "BASS", "");
    browser.setFileExtension (".vardexPreset");
    Recorder recorder;
    browser.addListener (&recorder);
    browser.setBounds (0, 0, 880, 600);
    browser.selectFolder ("BASS", false);
    ASSERT_EQ (browser.getPresetNames().joinIntoString (","), "Full,Quiet");
    auto& presets = browser.getPresetColumn();
    presets.listBoxItemClicked (1, vardextest::mouseAt (presets, 10, 40));
    ASSERT_EQ (recorder.presets.size(), 1);
    EXPECT_EQ (recorder.presets[0], second.expansions().getChildFile ("Road Test/Presets/BASS/Quiet.vardexPreset"));

    // Heard: the chosen preset renders, and quieter than its sibling.
    const auto renders = vardextest::makeTemporaryFolder ("libraryRenders");
    const double quiet = renderRms (recorder.presets[0], renders.getChildFile ("quiet.wav"));
    const double full = renderRms (recorder.presets[0].getSiblingFile ("Full.vardexPreset"), renders.getChildFile ("full.wav"));
    EXPECT_GT (quiet, 1.0e-4);
    EXPECT_LT (quiet, full * 0.7);

    // Favourite: the copy is in the favourites folder and the row shows the star.
    presets.rowRightClicked (1);
    EXPECT_TRUE (second.expansions().getChildFile ("Favorites/Presets/BASS/Quiet.vardexPreset").existsAsFile());
    juce::Image row (juce::Image::ARGB, 400, 34, true);
    {
        juce::Graphics g (row);
        presets.paintListBoxItem (1, g, 400, 34, false);
    }
    EXPECT_GT (row.getPixelAt (17, 17).getAlpha(), 0);
}

} // namespace ContentLibraryRenderTests
