#include <gtest/gtest.h>
#include "core/VardexAudioProcessor.h"
#include "gui/frame/VardexAudioProcessorEditor.h"

namespace
{
/** A state blob as a host saved it, with the editor size written as given. */
juce::MemoryBlock stateWithEditorSize (const juce::String& width, const juce::String& height)
{
    VardexAudioProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return {};
    xml->setAttribute ("UIWidth", width);
    xml->setAttribute ("UIHeight", height);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace

// The editor opens at the size the project saved, but never outside its own limits: a
// damaged state once opened a window of 20000 x 12000 pixels (or larger) in the host.
TEST (VardexAudioProcessorEditor, OpensAtTheSavedSizeWithinItsLimits)
{
    struct Case
    {
        const char* width;
        const char* height;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { "", "", 1000, 600 },             // nothing saved yet
        { "1500", "900", 1500, 900 },      // a size the user chose
        { "2000", "1200", 2000, 1200 },    // the largest
        { "666", "400", 666, 400 },        // the smallest
        { "500", "300", 666, 400 },        // below the smallest
        { "20000", "12000", 2000, 1200 },
        { "100000", "-7", 2000, 600 },
        { "10", "3", 666, 400 },
        { "2147483647", "99999999999", 2000, 1200 },
    };
    for (const auto& c : cases)
    {
        const auto state = stateWithEditorSize (c.width, c.height);
        ASSERT_GT (state.getSize(), 0u);
        VardexAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}
