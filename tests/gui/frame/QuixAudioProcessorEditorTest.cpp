// The editor window's size rules: where the size comes from, how "GUISize.txt" is
// read and written, the resize corner and its double-click reset.
#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/TestEnvironment.h"

namespace QuixAudioProcessorEditorTests
{

namespace
{
/** A processor whose content folder is a fresh temporary folder. */
struct EditorFixture
{
    // The folder is handed over before an editor can be opened, because the size file is looked up
    // when the editor is created. Tests that need a project size or a size file set them between
    // this constructor and open().
    EditorFixture()
    {
        folder = vardextest::makeTemporaryFolder ("editor-size");
        processor.getPluginState().setDataFolder (folder);
    }

    // The caller owns the editor. Declare it after the fixture, so that it is destroyed first: its
    // destructor still uses the processor and may write to the folder. A null result means
    // createEditor() gave some other editor type.
    std::unique_ptr<VardexAudioProcessorEditor> open()
    {
        return std::unique_ptr<VardexAudioProcessorEditor> (
            dynamic_cast<VardexAudioProcessorEditor*> (processor.createEditor()));
    }

    juce::File sizeFile() const { return folder.getChildFile ("GUISize.txt"); }
    double uiRatio() { return (double) processor.getPluginState().getProperty ("uiRatio"); }

    juce::File folder;
    VardexAudioProcessor processor;
};

// The content's scale is read from its transform, because its bounds stay at 2000 x 1200 whatever
// the editor's size. mat00 is the horizontal factor.
float contentScale (VardexAudioProcessorEditor& editor)
{
    return editor.getContent()->getTransform().mat00;
}

// Builds the event by hand so that no real mouse is needed. The position is the same for every
// target, so only the two components tell the editor where the click fell. The 2 near the end is
// the click count, and false means the mouse was not dragged.
juce::MouseEvent doubleClickOn (juce::Component& target, juce::Component& originator)
{
    const juce::Point<float> position (5.0f, 5.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &originator,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 2, false);
}

// Serves both as input for reading and as the exact text expected after writing, so the CR LF line
// ends and the blank line matter.
const char* const gui1333x800 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                "<GUISize width=\"1333\" height=\"800\"/>\r\n";
} // namespace

TEST (QuixAudioProcessorEditor, OpensAtTheProjectSizeElseTheSizeFileElseHalfTheDesign)
{
    // A project size of 0 x 0 stands for a project that has stored none.
    struct Case
    {
        const char* label;
        int projectWidth, projectHeight;
        const char* fileText; // nullptr: no "GUISize.txt"
        int width, height;
    };
    // An absent attribute counts as the design's 2000 or 1200, while text that is no number counts
    // as 0. So width 1500 alone is read as 1500 x 1200 and fitted to 1500 x 900, and "wide" by
    // "tall" ends like zero by zero, at the smallest size. With zero width the height decides: 600
    // / 0.6 = 1000.
    const Case cases[] = {
        { "nothing stored", 0, 0, nullptr, 1000, 600 },
        { "the project wins over the file", 1333, 800, "<GUISize width=\"2000\" height=\"1200\"/>", 1333, 800 },
        { "the file when the project has none", 0, 0, gui1333x800, 1333, 800 },
        { "any root element", 0, 0, "<Size width=\"1200\" height=\"720\"/>", 1200, 720 },
        { "smallest", 0, 0, "<GUISize width=\"666\" height=\"400\"/>", 666, 400 },
        { "largest", 0, 0, "<GUISize width=\"2000\" height=\"1200\"/>", 2000, 1200 },
        { "no attributes: the design size", 0, 0, "<GUISize/>", 2000, 1200 },
        { "not XML", 0, 0, "width=1333 height=800", 1000, 600 },
        { "empty file", 0, 0, "", 1000, 600 },
        // Damaged or hand-edited files are fitted into the limits and the 5:3 shape.
        { "only a width", 0, 0, "<GUISize width=\"1500\"/>", 1500, 900 },
        { "zero width", 0, 0, "<GUISize width=\"0\" height=\"600\"/>", 1000, 600 },
        { "zero both", 0, 0, "<GUISize width=\"0\" height=\"0\"/>", 666, 400 },
        { "negative", 0, 0, "<GUISize width=\"-1333\" height=\"-800\"/>", 666, 400 },
        { "too large", 0, 0, "<GUISize width=\"5000\" height=\"3000\"/>", 2000, 1200 },
        { "too small", 0, 0, "<GUISize width=\"300\" height=\"180\"/>", 666, 400 },
        { "square", 0, 0, "<GUISize width=\"800\" height=\"800\"/>", 800, 480 },
        { "not a number", 0, 0, "<GUISize width=\"wide\" height=\"tall\"/>", 666, 400 },
    };
    for (const auto& c : cases)
    {
        // A new folder and processor for each case, so that no size file or project size carries
        // over to the next one.
        EditorFixture f;
        f.processor.editorWidth = c.projectWidth;
        f.processor.editorHeight = c.projectHeight;
        // An empty text still creates a file, which is a different case from having none, although
        // both open at 1000 x 600.
        if (c.fileText != nullptr)
        {
            ASSERT_TRUE (f.sizeFile().replaceWithText (c.fileText));
        }

        auto editor = f.open();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width) << c.label;
        EXPECT_EQ (editor->getHeight(), c.height) << c.label;
        // The division is done in single precision and then widened, as the exact comparison below
        // needs. 1333 / 2000 gives 0.6664999723434448 this way, not the 0.6665 of a double
        // division.
        const double expectedScale = (double) ((float) c.width / 2000.0f);
        EXPECT_EQ (f.uiRatio(), expectedScale) << c.label;
        // Compared with a float tolerance, since the transform holds floats.
        EXPECT_FLOAT_EQ (contentScale (*editor), (float) expectedScale) << c.label;
        // The content is laid out at the design size at every editor size. Only its transform
        // makes it smaller.
        EXPECT_EQ (editor->getContent()->getBounds(), juce::Rectangle<int> (0, 0, 2000, 1200)) << c.label;
        // Opening never writes the file.
        if (c.fileText == nullptr)
        {
            EXPECT_FALSE (f.sizeFile().exists()) << c.label;
        }
    }
}

// Pins the ratio as a literal, so a change to double precision in the editor is caught even if the
// other tests' formula were changed along with it.
TEST (QuixAudioProcessorEditor, ProjectSizeOf1333x800GivesTheSinglePrecisionRatio)
{
    EditorFixture f;
    f.processor.editorWidth = 1333;
    f.processor.editorHeight = 800;
    auto editor = f.open();
    EXPECT_EQ (f.uiRatio(), 0.6664999723434448);
    EXPECT_EQ (editor->getScale(), 0.6664999723434448);
}

TEST (QuixAudioProcessorEditor, CornerDragKeepsFiveToThreeWithinTheLimitsAndStoresTheSize)
{
    // The corner moves only the bottom-right edges; the constrainer fits what it is given.
    const juce::Rectangle<int> drags[] = { { 0, 0, 1333, 800 }, { 0, 0, 1500, 1500 }, { 0, 0, 1500, 700 },
                                           { 0, 0, 5000, 3000 }, { 0, 0, 100, 60 }, { 0, 0, 0, 0 } };
    for (const auto& dragged : drags)
    {
        EditorFixture f;
        auto editor = f.open();
        // The editor is both the constrainer and the component being sized. The four flags mean
        // top, left, bottom and right, so this is a drag of the bottom-right corner.
        editor->setBoundsForComponent (editor.get(), dragged, false, false, true, true);
        const auto label = dragged.toString();
        EXPECT_GE (editor->getWidth(), 666) << label;
        EXPECT_LE (editor->getWidth(), 2000) << label;
        EXPECT_GE (editor->getHeight(), 400) << label;
        EXPECT_LE (editor->getHeight(), 1200) << label;
        // Whole pixels cannot hold 5:3 exactly, hence the tolerance of one: 666 * 0.6 is 399.6,
        // which becomes 400.
        EXPECT_NEAR (editor->getHeight(), editor->getWidth() * 0.6, 1.0) << label;
        // 1333 x 800 is already a fitted size, so the constrainer must pass it through unchanged.
        // The other drags are held only to the limits and the shape.
        if (dragged.getWidth() == 1333)
        {
            EXPECT_EQ (editor->getBounds(), dragged);
        }
        EXPECT_EQ (editor->getLastAppliedBounds(), editor->getBounds());
        EXPECT_EQ (f.uiRatio(), (double) ((float) editor->getWidth() / 2000.0f));
        EXPECT_FLOAT_EQ (contentScale (*editor), (float) f.uiRatio());
        // Nothing is stored until the drag ends.
        EXPECT_FALSE (f.sizeFile().exists());
        // 0 is the processor's starting value, so the project still counts as having no size
        // during the drag.
        EXPECT_EQ (f.processor.editorWidth, 0);

        // Stands for releasing the mouse. It stores the size in two places, the processor for the
        // project and the file for new instances.
        editor->resizeEnd();
        EXPECT_EQ (f.processor.editorWidth, editor->getWidth());
        EXPECT_EQ (f.processor.editorHeight, editor->getHeight());
        const auto text = f.sizeFile().loadFileAsString();
        EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize width=\""
                             + juce::String (editor->getWidth()) + "\" height=\"" + juce::String (editor->getHeight())
                             + "\"/>\r\n");
    }
}

TEST (QuixAudioProcessorEditor, SizeFileIsWrittenByteForByteAndANewInstanceOpensAtIt)
{
    // Each editor lives in its own block, so it is gone before the file is checked.
    EditorFixture f;
    {
        auto editor = f.open();
        editor->setBoundsForComponent (editor.get(), { 0, 0, 1333, 800 }, false, false, true, true);
        editor->resizeEnd();
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.sizeFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (gui1333x800));

    // An old, longer file is replaced, not overwritten in place.
    ASSERT_TRUE (f.sizeFile().replaceWithText (juce::String::repeatedString ("<!-- padding -->", 40)));
    {
        // The first round left 1333 x 800 in the processor, so this editor already opens at that
        // size and the drag changes nothing. resizeEnd() must write the file all the same.
        auto editor = f.open();
        editor->setBoundsForComponent (editor.get(), { 0, 0, 1333, 800 }, false, false, true, true);
        editor->resizeEnd();
    }
    // The padding was 640 characters and the new text is 80, so any leftover tail would make this
    // comparison fail.
    EXPECT_EQ (f.sizeFile().loadFileAsString(), juce::String (gui1333x800));

    // A second processor has no project size of its own, so its editor can get 1333 x 800 only
    // from the shared folder's file.
    VardexAudioProcessor other;
    other.getPluginState().setDataFolder (f.folder);
    std::unique_ptr<juce::AudioProcessorEditor> reopened (other.createEditor());
    EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (0, 0, 1333, 800));
}

TEST (QuixAudioProcessorEditor, SizeFileWriteFailureIsIgnored)
{
    EditorFixture f;
    // getChildFile() only builds a path, so the data folder does not exist and the size file
    // cannot be written.
    f.processor.getPluginState().setDataFolder (f.folder.getChildFile ("missing"));
    auto editor = f.open();
    editor->setBoundsForComponent (editor.get(), { 0, 0, 1500, 900 }, false, false, true, true);
    editor->resizeEnd();
    // The project still gets the size when the file cannot be written, and the attempt must not
    // create the folder.
    EXPECT_EQ (f.processor.editorWidth, 1500);
    EXPECT_FALSE (f.folder.getChildFile ("missing").exists());
}

TEST (QuixAudioProcessorEditor, DoubleClickOnTheCornerResetsToHalfSizeAndStoresIt)
{
    EditorFixture f;
    // Starts away from 1000 x 600, so that a reset is visible.
    f.processor.editorWidth = 1800;
    f.processor.editorHeight = 1080;
    auto editor = f.open();
    auto* corner = editor->getResizeCorner();
    ASSERT_NE (corner, nullptr);
    // The corner is a 20 pixel square at the bottom right: 1800 - 20 = 1780 and 1080 - 20 = 1060.
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (1780, 1060, 20, 20));

    // Double-clicks elsewhere change nothing.
    for (juce::Component* elsewhere : { static_cast<juce::Component*> (editor.get()), editor->getContent() })
    {
        editor->mouseDoubleClick (doubleClickOn (*elsewhere, *elsewhere));
        EXPECT_EQ (editor->getWidth(), 1800);
        EXPECT_FALSE (f.sizeFile().exists());
    }

    // The reset resizes and stores in one go. No resizeEnd() or timer call is needed before the
    // checks below.
    editor->mouseDoubleClick (doubleClickOn (*corner, *corner));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (f.uiRatio(), 0.5);
    EXPECT_EQ (f.processor.editorWidth, 1000);
    EXPECT_EQ (f.processor.editorHeight, 600);
    EXPECT_TRUE (f.sizeFile().loadFileAsString().contains ("<GUISize width=\"1000\" height=\"600\"/>"));
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (980, 580, 20, 20));
}

TEST (QuixAudioProcessorEditor, WhateverHoldsTheEditorGetsAFittedEditorThatItsContentFills)
{
    // The Standalone's window passes each size it is given (by the window manager, its border,
    // a maximise) through setBoundsConstrained; a VST3 host sets the size checkSizeConstraint
    // gave it. Either way the editor keeps 5:3 within its limits, and the content, scaled to
    // the editor's width, covers the editor: nothing cut off, nothing empty beside it.
    enum class Path { constrained, set };
    struct Case
    {
        const char* label;
        Path path;
        int width, height;
        int expectedWidth, expectedHeight; // 0: any fitted size
    };
    // Path::set cases use only sizes that already fit, because setBounds() does not pass through
    // the constrainer. Exact results are given where the outcome is clear, such as 2552 x 1376
    // stopping at 2000 x 1200.
    const Case cases[] = {
        { "a 5:3 size is kept", Path::constrained, 1333, 800, 1333, 800 },
        { "the window manager shrinks it", Path::constrained, 1266, 758, 0, 0 },
        { "it grows", Path::constrained, 1600, 1000, 0, 0 },
        { "wider than 5:3", Path::constrained, 1900, 700, 0, 0 },
        { "taller than 5:3", Path::constrained, 900, 1100, 0, 0 },
        { "below the smallest", Path::constrained, 300, 200, 0, 400 },
        { "above the largest (a maximised window)", Path::constrained, 2552, 1376, 2000, 1200 },
        { "a host sets a checked size", Path::set, 1333, 800, 1333, 800 },
        { "a host sets the largest", Path::set, 2000, 1200, 2000, 1200 },
        { "a host sets the smallest", Path::set, 666, 400, 666, 400 },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        auto editor = f.open();
        juce::Component holder;
        // Larger than every size offered below, the widest being 2552 x 1376.
        holder.setSize (2600, 1600);
        // The holder does not take ownership. The unique_ptr keeps it, which is why the editor is
        // taken out again at the end of each round.
        holder.addAndMakeVisible (editor.get());
        const juce::Rectangle<int> offered (0, 0, c.width, c.height);
        if (c.path == Path::constrained)
            editor->setBoundsConstrained (offered);
        else
            editor->setBounds (offered);

        const int w = editor->getWidth(), h = editor->getHeight();
        if (c.expectedWidth > 0)
        {
            EXPECT_EQ (w, c.expectedWidth) << c.label;
        }
        if (c.expectedHeight > 0)
        {
            EXPECT_EQ (h, c.expectedHeight) << c.label;
        }
        EXPECT_TRUE (w >= 666 && w <= 2000 && h >= 400 && h <= 1200) << c.label << ": " << w << " x " << h;
        EXPECT_NEAR (h, w * 0.6, 1.0) << c.label << ": " << w << " x " << h;
        EXPECT_EQ (f.uiRatio(), (double) ((float) w / 2000.0f)) << c.label;
        EXPECT_FLOAT_EQ (contentScale (*editor), (float) f.uiRatio()) << c.label;
        // getLocalArea() applies the content's transform, giving the area it really covers in the
        // editor's own pixels. At 1333 wide that is 1333 x 799.8, so the size checks below allow
        // one pixel of rounding.
        const auto covered = editor->getLocalArea (editor->getContent(), editor->getContent()->getLocalBounds());
        EXPECT_EQ (covered.getPosition(), juce::Point<int>()) << c.label;
        EXPECT_LE (std::abs (covered.getWidth() - w), 1) << c.label << ": content " << covered.toString();
        EXPECT_LE (std::abs (covered.getHeight() - h), 1) << c.label << ": content " << covered.toString();
        EXPECT_EQ (editor->getResizeCorner()->getBounds(), juce::Rectangle<int> (w - 20, h - 20, 20, 20)) << c.label;
        holder.removeChildComponent (editor.get());
    }
}

TEST (QuixAudioProcessorEditor, AResizeByWhatHoldsTheEditorIsStoredOnceTheSizeSettles)
{
    EditorFixture f;
    auto editor = f.open();
    // True only when the processor and the file both hold the size, so a store that reached just
    // one of them fails.
    const auto stored = [&] (int w, int h)
    {
        return f.processor.editorWidth == w && f.processor.editorHeight == h
               && f.sizeFile().loadFileAsString().contains ("<GUISize width=\"" + juce::String (w) + "\" height=\""
                                                            + juce::String (h) + "\"/>");
    };

    // An editor that nothing holds is sized by a tool (a snapshot), never by a user.
    editor->setBounds (0, 0, 1500, 900);
    EXPECT_FALSE (editor->isTimerRunning());
    // Back to the opening size, so that the editor enters the window unchanged.
    editor->setBounds (0, 0, 1000, 600);

    juce::Component window;
    window.setSize (2600, 1600);
    window.addAndMakeVisible (editor.get());
    EXPECT_FALSE (editor->isTimerRunning()) << "being put in a window is no resize";

    // A live drag of the window: every step resizes the editor, none is stored while it goes on.
    for (const juce::Rectangle<int> step : { juce::Rectangle<int> (0, 0, 1100, 660), { 0, 0, 1200, 730 }, { 0, 0, 1300, 780 } })
    {
        // The middle step, 1200 x 730, is not 5:3 and has to be fitted on the way. The last one is
        // exact, so the settled size is known to be 1300 x 780.
        editor->setBoundsConstrained (step);
        EXPECT_TRUE (editor->isTimerRunning());
        EXPECT_EQ (f.processor.editorWidth, 0);
        EXPECT_FALSE (f.sizeFile().exists());
    }
    // Called directly instead of waiting for the timer, which keeps the test fast and its order
    // fixed.
    editor->timerCallback(); // the size has settled
    EXPECT_FALSE (editor->isTimerRunning());
    EXPECT_TRUE (stored (1300, 780));

    // Settling again at the stored size writes nothing.
    ASSERT_TRUE (f.sizeFile().deleteFile());
    // The file was deleted first, so any write would bring it back. The size equals the one the
    // processor holds, and that is enough to skip storing.
    editor->timerCallback();
    EXPECT_FALSE (f.sizeFile().exists());

    // A resize back to the stored size before it settles leaves nothing to store either.
    editor->setBoundsConstrained ({ 0, 0, 1400, 840 });
    // The first resize starts the timer, and coming back to the stored 1300 x 780 must stop it
    // again.
    editor->setBoundsConstrained ({ 0, 0, 1300, 780 });
    EXPECT_FALSE (editor->isTimerRunning());
    editor->timerCallback();
    EXPECT_FALSE (f.sizeFile().exists());

    // The corner's own drag is stored when the mouse is released, not when it pauses.
    editor->resizeStart();
    editor->setBoundsForComponent (editor.get(), { 0, 0, 1500, 900 }, false, false, true, true);
    EXPECT_FALSE (editor->isTimerRunning());
    // Even a timer call that arrives between resizeStart() and resizeEnd() must not store the
    // half-finished drag.
    editor->timerCallback();
    EXPECT_FALSE (f.sizeFile().exists());
    editor->resizeEnd();
    EXPECT_TRUE (stored (1500, 900));

    // A host that shrinks its view to nothing before it closes it leaves the stored size.
    editor->setBounds (0, 0, 0, 0);
    // The editor is now 0 x 0. Storing that would lose the user's 1500 x 900, so the settled size
    // is ignored.
    editor->timerCallback();
    EXPECT_TRUE (stored (1500, 900));

    // A window closed right after a resize: the size is stored as the editor goes.
    editor->setBoundsConstrained ({ 0, 0, 1200, 720 });
    EXPECT_TRUE (editor->isTimerRunning());
    window.removeChildComponent (editor.get());
    // The timer is still pending here, so the destructor has to do the storing. The processor must
    // therefore outlive the editor.
    editor.reset();
    EXPECT_TRUE (stored (1200, 720));
}

// A size stored by the corner must come back unchanged, or the window would drift a little each
// time it is reopened.
TEST (QuixAudioProcessorEditor, FitStoredSizeKeepsValidSizesExactly)
{
    // Every width the corner can give, with the height it rounds to, stays as it is.
    for (int w = 666; w <= 2000; ++w)
    {
        // w * 0.6 never ends in exactly one half, as its fraction is a multiple of 0.2, so the
        // rounding is unambiguous: 1333 gives 799.8 and so 800.
        const int h = juce::roundToInt (w * 0.6);
        const auto fitted = calvet::QuixAudioProcessorEditor::fitStoredSize (w, h);
        ASSERT_EQ (fitted, juce::Point<int> (w, h)) << w << " x " << h;
    }
}

} // namespace QuixAudioProcessorEditorTests
