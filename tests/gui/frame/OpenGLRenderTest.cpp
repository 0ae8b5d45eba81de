#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "support/TestEnvironment.h"

TEST (OpenGLRender, KeepsTheContextFromVersion3Point2)
{
    struct Case
    {
        bool hasVersionString;
        int major, minor;
        bool detach;
    };
    const Case cases[] = {
        { false, 0, 0, true },  // no version string: no usable driver
        { false, 4, 5, true },
        { true, 2, 1, true },
        { true, 3, 0, true },
        { true, 3, 1, true },
        { true, 3, 2, false },
        { true, 3, 3, false },
        { true, 4, 0, false },
        { true, 4, 5, false },
        { true, 0, 0, true },   // the queries failed
    };
    for (const auto& c : cases)
        EXPECT_EQ (OpenGLRender::shouldDetach (c.hasVersionString, c.major, c.minor), c.detach)
            << c.hasVersionString << " " << c.major << "." << c.minor;
}

// Without a window there is no native context: the first paint marks the context for
// detaching, the timer detaches it on the message thread and stops, and the editor
// keeps painting in software.
TEST (OpenGLRender, WithoutOpenGLTheEditorDetachesAndStillPaints)
{
    VardexAudioProcessor processor;
    processor.getPluginState().setDataFolder (vardextest::makeTemporaryFolder ("gl-none"));
    std::unique_ptr<VardexAudioProcessorEditor> editor (
        dynamic_cast<VardexAudioProcessorEditor*> (processor.createEditor()));
    auto& gl = editor->getOpenGLRender();
    EXPECT_TRUE (gl.isTimerRunning());
    EXPECT_EQ (gl.getTimerInterval(), 100);
    EXPECT_TRUE (gl.isFirstPaintPending());

    for (int paint = 0; paint < 2; ++paint)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_EQ (image.getWidth(), 1000);
        // The main screen covers the black fill behind it.
        EXPECT_NE (image.getPixelAt (500, 300), juce::Colour (0xff000000));
        EXPECT_NE (image.getPixelAt (5, 595), juce::Colour (0xff000000));
        EXPECT_FALSE (gl.isFirstPaintPending());
    }
    EXPECT_TRUE (gl.isDetachPending());
    gl.timerCallback();
    EXPECT_EQ (gl.getContext().getTargetComponent(), nullptr);
    EXPECT_FALSE (gl.isDetachPending());
    EXPECT_FALSE (gl.isTimerRunning());

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_NE (image.getPixelAt (500, 300), juce::Colour (0xff000000));
}

// An editor wider than 5:3 (a project saved so) shows the black fill below the content.
TEST (OpenGLRender, EditorFillsBehindTheContentWithBlack)
{
    VardexAudioProcessor processor;
    processor.getPluginState().setDataFolder (vardextest::makeTemporaryFolder ("gl-fill"));
    processor.editorWidth = 1000;
    processor.editorHeight = 1000;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_EQ (editor->getHeight(), 1000);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_NE (image.getPixelAt (500, 300), juce::Colour (0xff000000));
    EXPECT_EQ (image.getPixelAt (500, 800), juce::Colour (0xff000000));
}
