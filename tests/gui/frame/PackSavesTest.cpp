// Every Save that writes into the current sound pack's own folder: where that folder cannot
// be made it says why, naming the folder, asks for no file and writes nothing anywhere else;
// where it is only missing it is made and the file is asked for inside it.
#include "gui/frame/MainUI.h"
#include "gui/frame/PackSaveFolder.h"
#include "gui/synth/LFOEditor.h"
#include "gui/synth/StepSequencerUI.h"
#include "gui/synth/WavetableEditor.h"
#include "core/VardexAudioProcessor.h"
#include "support/GuiTestHelpers.h"
#include "support/TestEnvironment.h"
#include <gtest/gtest.h>
#include <functional>

namespace
{
/** What a Save did: the folders it asked for a file in, and the messages it showed. */
struct SaveRecord
{
    juce::Array<juce::File> askedIn;
    juce::StringArray alerts;

    void ask (const juce::File& folder) { askedIn.add (folder); }
    // Title and message are joined into one string, so a test can match how the title begins and
    // how the message ends on the same entry.
    void alert (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); }
};

/** One Save of the editor: the folder of the pack it writes into, and how to press it with
    its chooser and message box replaced by the record. */
struct SaveButton
{
    const char* what;
    // Both the name of the folder directly below the pack and the name the alert is expected to
    // quote.
    const char* folder;
    // The caption the alert must end on: "then press Save again." for some rows, "then press
    // Export again." for others.
    const char* button;
    // Builds a new editor for each call, after the test has chosen the pack in the processor's
    // state, so no editor carries anything over from an earlier press.
    std::function<void (VardexAudioProcessor&, SaveRecord&)> press;
};

// Each of the first three tests runs over this whole table, so a Save added here is checked
// against a blocked, a missing and a linked folder alike.
const SaveButton saves[] = {
    { "preset", "Presets", "Save", [] (VardexAudioProcessor& processor, SaveRecord& record)
      {
          MainUI screen (&processor.getPluginState());
          screen.savePresetInto = [&] (const juce::File& folder) { record.ask (folder); };
          screen.showAlert = [&] (const juce::String& t, const juce::String& m) { record.alert (t, m); };
          vardextest::pressAndRelease (screen.savePresetButton);
      } },
    { "modulation envelope", "Mod Env", "Save", [] (VardexAudioProcessor& processor, SaveRecord& record)
      {
          MainUI screen (&processor.getPluginState());
          auto& tabs = screen.bottomTabs;
          // The second parameter is the callback that would receive the chosen file. It is left
          // unnamed and never called, so the Save stops as if the chooser were still open.
          tabs.chooseSaveFile = [&] (const juce::File& folder, std::function<void (const juce::File&)>) { record.ask (folder); };
          tabs.showAlert = [&] (const juce::String& t, const juce::String& m) { record.alert (t, m); };
          vardextest::pressAndRelease (tabs.getModEnvPage (1)->envelopeEditor.getSaveButton());
      } },
    { "LFO shape", "LFOs", "Export", [] (VardexAudioProcessor& processor, SaveRecord& record)
      {
          auto& state = processor.getPluginState();
          LFOEditor editor (state.getFloatArrayParameter ("l1Edit"), state.getWavetable ("l1Wa"), "LFO 1");
          // The constructor takes only the LFO's own data. The state, which holds the preset
          // location and the chosen pack, has to be handed over before the button is pressed.
          editor.setPluginState (&state);
          // The hook is static, so it is shared by every LFOEditor rather than belonging to this
          // one. Returning an empty juce::File stands for a chooser closed without a choice.
          LFOEditor::setExportChooser ([&] (const juce::File& folder) { record.ask (folder); return juce::File(); });
          LFOEditor::setAlertHook ([&] (const juce::String& t, const juce::String& m) { record.alert (t, m); });
          vardextest::pressAndRelease (editor.exportButton);
          // Both hooks hold a reference to record, which lives for one round of the test's loop.
          // Left in place, they would point at a dead object the next time an LFOEditor exported.
          LFOEditor::setExportChooser ({});
          LFOEditor::setAlertHook ({});
      } },
    { "wavetable", "Wavetables", "Export", [] (VardexAudioProcessor& processor, SaveRecord& record)
      {
          auto& state = processor.getPluginState();
          calvet::MultiFloatArrayParameter arrays ("o1Ew");
          calvet::MultiBandlimitedWavetable wave ("o1Tab");
          // This editor works on arrays and a wave made here, not on those of the state. The
          // frames must be added before setFromWaves builds the wave from them.
          for (int i = 0; i < 2; ++i)
              arrays.addFrame();
          wave.setFromWaves (arrays, false);
          WavetableEditor editor (arrays, wave, "OSC A", 0.0f);
          editor.setPluginState (&state);
          WavetableEditor::setExportChooser ([&] (const juce::File& folder) { record.ask (folder); return juce::File(); });
          WavetableEditor::setAlertHook ([&] (const juce::String& t, const juce::String& m) { record.alert (t, m); });
          vardextest::pressAndRelease (editor.exportButton);
          // Cleared for the same reason as the LFO hooks: they are static and refer to this
          // round's record.
          WavetableEditor::setExportChooser ({});
          WavetableEditor::setAlertHook ({});
      } },
    { "pattern", "Sequencer", "Save", [] (VardexAudioProcessor& processor, SaveRecord& record)
      {
          StepSequencerUI page;
          page.attach (&processor.getPluginState());
          // A JUCE component starts out at 0 by 0, and the page has no parent here to size it, so
          // it gets a size before its button is pressed.
          page.setSize (880, 600);
          page.chooseSaveFile = [&] (const juce::File& folder, std::function<void (const juce::File&)>) { record.ask (folder); };
          page.showAlert = [&] (const juce::String& t, const juce::String& m) { record.alert (t, m); };
          vardextest::pressAndRelease (page.getSaveButton());
      } },
};

/** Every file and folder below folder, as paths relative to it. */
juce::StringArray everythingIn (const juce::File& folder)
{
    // Compares names only. A file whose contents changed gives the same list, so a test that cares
    // about contents has to read the file itself. Hidden entries are left out.
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories
                                                                                    | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));
    // A directory is listed in no guaranteed order, while two StringArrays are equal only if their
    // entries stand in the same order.
    names.sort (false);
    return names;
}
} // namespace

// Five saves times two kinds of obstacle give ten rounds, all on one processor and one pack name.
// Each round therefore builds the pack afresh and removes it at the end.
TEST (PackSaves, EverySaveWhoseFolderCannotBeMadeSaysWhyAndAsksForNoFile)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto expansions = vardextest::makeTemporaryFolder ("pack-saves");
    state.setPresetLocation (expansions, "vardexPreset");

    // make returns void because ASSERT_TRUE requires it. A failure in there leaves just the
    // lambda, and the round goes on, marked as failed.
    struct Block { const char* how; std::function<void (const juce::File& at)> make; };
    const Block blocks[] = {
        { "a plain file", [] (const juce::File& at) { ASSERT_TRUE (at.replaceWithText ("left by an old save")); } },
        { "a link that leads nowhere", [] (const juce::File& at)
          { ASSERT_TRUE (at.getSiblingFile ("gone").createSymbolicLink (at, true)); } },
    };

    for (const auto& save : saves)
        for (const auto& block : blocks)
        {
            SCOPED_TRACE (juce::String (save.what) + ", " + block.how);
            const auto pack = expansions.getChildFile ("Blocked");
            ASSERT_TRUE (pack.createDirectory());
            const auto folder = pack.getChildFile (save.folder);
            block.make (folder);
            state.setStringParameter ("exp", "Blocked");
            // Taken after the obstacle is in place and the pack is chosen, so a difference found
            // later can only come from the press.
            const auto before = everythingIn (expansions);

            SaveRecord record;
            save.press (processor, record);

            // On an empty juce::Array, index 0 yields a default File instead of reading out of
            // bounds, so the failure text is harmless to write this way.
            EXPECT_TRUE (record.askedIn.isEmpty()) << record.askedIn[0].getFullPathName();
            // Fatal, unlike the check above, because the lines below examine the one alert.
            ASSERT_EQ (record.alerts.size(), 1);
            const auto& alert = record.alerts[0];
            EXPECT_TRUE (alert.startsWith ("Could not ")) << alert;
            EXPECT_TRUE (alert.contains ("\"" + folder.getFullPathName() + "\", and it could not be made")) << alert;
            // The same wording is expected for both obstacles: a link that leads nowhere is also
            // reported as a file in the folder's place.
            EXPECT_TRUE (alert.contains ("a file named \"" + juce::String (save.folder) + "\" stands in its place")) << alert;
            EXPECT_TRUE (alert.endsWith ("then press " + juce::String (save.button) + " again.")) << alert;
            EXPECT_FALSE (folder.isDirectory());
            EXPECT_EQ (everythingIn (expansions), before);
            // existsAsFile follows links, so it is false for the dangling one, and the contents
            // are compared only for the plain file.
            if (folder.existsAsFile())
            {
                EXPECT_EQ (folder.loadFileAsString(), "left by an old save");
            }
            // The next round reuses the name "Blocked". An obstacle left behind would stand beside
            // the next one and spoil its result.
            ASSERT_TRUE (pack.deleteRecursively());
        }
}

// No file is ever chosen here, so the folder must be made before the chooser opens, not when the
// file is written.
TEST (PackSaves, EverySaveIntoAPackWithoutItsFolderMakesItAndAsksForTheFileThere)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto expansions = vardextest::makeTemporaryFolder ("pack-saves-new");
    state.setPresetLocation (expansions, "vardexPreset");

    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.what);
        const auto pack = expansions.getChildFile ("Fresh");
        ASSERT_TRUE (pack.createDirectory());
        state.setStringParameter ("exp", "Fresh");

        SaveRecord record;
        save.press (processor, record);

        const auto folder = pack.getChildFile (save.folder);
        EXPECT_TRUE (record.alerts.isEmpty()) << record.alerts[0];
        EXPECT_TRUE (folder.isDirectory());
        ASSERT_EQ (record.askedIn.size(), 1);
        // The chooser must start in the pack's own folder, not merely in some folder that exists.
        EXPECT_EQ (record.askedIn[0].getFullPathName(), folder.getFullPathName());
        ASSERT_TRUE (pack.deleteRecursively());
    }
}

// A Save whose folder is a link leading out of the content folder would write where no menu
// lists what it saved: it says so and asks for no file. A link to another folder inside the
// content folder is a folder like any other.
TEST (PackSaves, EverySaveWhoseFolderLeadsOutOfTheContentFolderSaysWhyAndAsksForNoFile)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    const auto expansions = vardextest::makeTemporaryFolder ("pack-saves-links");
    const auto outside = vardextest::makeTemporaryFolder ("pack-saves-links-outside");
    state.setPresetLocation (expansions, "vardexPreset");
    // Lies in the content folder but outside the pack "Linked", so it outlives the deletion of
    // that pack after each round.
    const auto elsewhereInside = expansions.getChildFile ("Shared/Everything");
    ASSERT_TRUE (elsewhereInside.createDirectory());

    // refused tells which outcome a round expects: an alert and no chooser, or a chooser and no
    // alert.
    struct Link { const char* how; juce::File target; bool refused; };
    const Link links[] = {
        { "a link leading out", outside, true },
        { "a link to another folder inside", elsewhereInside, false },
    };

    for (const auto& save : saves)
        for (const auto& link : links)
        {
            SCOPED_TRACE (juce::String (save.what) + ", " + link.how);
            const auto pack = expansions.getChildFile ("Linked");
            ASSERT_TRUE (pack.createDirectory());
            const auto folder = pack.getChildFile (save.folder);
            // In JUCE the file the call is made on is the target, and the argument is where the
            // link is put; true replaces whatever stands there.
            ASSERT_TRUE (link.target.createSymbolicLink (folder, true));
            state.setStringParameter ("exp", "Linked");

            SaveRecord record;
            save.press (processor, record);

            if (link.refused)
            {
                EXPECT_TRUE (record.askedIn.isEmpty()) << record.askedIn[0].getFullPathName();
                ASSERT_EQ (record.alerts.size(), 1);
                const auto& alert = record.alerts[0];
                // The alert names the link's own path in the pack and the content folder, so the
                // user can find what to change.
                EXPECT_TRUE (alert.contains ("\"" + folder.getFullPathName() + "\", but it leads out of the sound packs' folder \""
                                             + expansions.getFullPathName() + "\"")) << alert;
                EXPECT_TRUE (alert.endsWith ("then press " + juce::String (save.button) + " again.")) << alert;
            }
            else
            {
                EXPECT_TRUE (record.alerts.isEmpty()) << record.alerts[0];
                ASSERT_EQ (record.askedIn.size(), 1);
                // The folder asked for keeps the path through the link; it is not resolved to
                // Shared/Everything.
                EXPECT_EQ (record.askedIn[0].getFullPathName(), folder.getFullPathName());
            }
            // Checked for both kinds of link: neither a refused Save nor an accepted one may leave
            // anything outside.
            EXPECT_TRUE (everythingIn (outside).isEmpty()) << everythingIn (outside).joinIntoString (", ");
            // deleteRecursively does not follow links by default, so this removes the link and
            // leaves its target for the next round.
            ASSERT_TRUE (pack.deleteRecursively());
        }
}

// The reasons given, for each way a folder can fail to stand, and what is left as it was.
TEST (PackSaveFolder, SaysWhyTheFolderCannotBeMade)
{
    const auto root = vardextest::makeTemporaryFolder ("save-folder");
    const auto pack = root.getChildFile ("Pack");
    ASSERT_TRUE (pack.getChildFile ("There").createDirectory());
    ASSERT_TRUE (pack.getChildFile ("File").replaceWithText ("mine"));
    // "Nowhere" is never created, which is what makes this link dangle.
    ASSERT_TRUE (root.getChildFile ("Nowhere").createSymbolicLink (pack.getChildFile ("Dangling"), true));
    // Links to folders: one leading out of the content folder, one to another folder inside it.
    const auto outside = vardextest::makeTemporaryFolder ("save-folder-outside");
    ASSERT_TRUE (outside.getChildFile ("Elsewhere/Deeper").createDirectory());
    ASSERT_TRUE (outside.getChildFile ("Elsewhere").createSymbolicLink (pack.getChildFile ("Out"), true));
    // Where a backslash is an ordinary character in a name, this is one link directly in the pack,
    // not an entry named "Named" below "Out".
    ASSERT_TRUE (outside.getChildFile ("Elsewhere").createSymbolicLink (pack.getChildFile ("Out\\Named"), true));
    ASSERT_TRUE (pack.getChildFile ("There").createSymbolicLink (pack.getChildFile ("In"), true));

    // A null expected means that no reason is given. folderAfter is what isDirectory says
    // afterwards, and that follows links: "Out" is refused and still counts as a folder.
    struct Case { juce::File folder; const char* expected; bool folderAfter; };
    // "In/Below" is missing at first and has to be made through the inner link, while
    // "Out/Missing" must stay missing. An empty File is no folder at all, yet it gives no reason
    // either.
    const Case cases[] = {
        { pack.getChildFile ("There"), nullptr, true },
        { pack.getChildFile ("Missing"), nullptr, true },
        { pack.getChildFile ("In"), nullptr, true },
        { pack.getChildFile ("In/Below"), nullptr, true },
        { pack.getChildFile ("File"), "a file named \"File\" stands in its place. Move or rename that file", false },
        { pack.getChildFile ("Dangling"), "a file named \"Dangling\" stands in its place", false },
        { root.getChildFile ("No Pack/Presets"), "the sound pack's folder", false },
        { pack.getChildFile ("Out"), "leads out of the sound packs' folder", true },
        { pack.getChildFile ("Out\\Named"), "leads out of the sound packs' folder", true },
        { pack.getChildFile ("Out/Deeper"), "leads out of the sound packs' folder", true },
        { pack.getChildFile ("Out/Missing"), "leads out of the sound packs' folder", false },
        { juce::File(), nullptr, false },
    };
    for (const auto& c : cases)
    {
        const auto why = calvet::PackSaveFolder::prepare (root, c.folder, "Things");
        if (c.expected == nullptr)
        {
            EXPECT_TRUE (why.isEmpty()) << why;
        }
        else
        {
            // The third argument of prepare opens the sentence, so "Things" has to come back as
            // its first word.
            EXPECT_TRUE (why.startsWith ("Things are saved in ") && why.contains (c.expected)) << why;
        }
        EXPECT_EQ (c.folder.isDirectory(), c.folderAfter) << c.folder.getFullPathName();
    }
    EXPECT_EQ (pack.getChildFile ("File").loadFileAsString(), "mine");
    // isSymbolicLink looks at the link itself, so it holds although the target does not exist. It
    // shows that the link was neither removed nor replaced by a folder.
    EXPECT_TRUE (pack.getChildFile ("Dangling").isSymbolicLink());
    EXPECT_FALSE (root.getChildFile ("No Pack").exists()); // a missing pack is not made
    EXPECT_FALSE (outside.getChildFile ("Elsewhere/Missing").exists()); // nothing is made through a link out
}
