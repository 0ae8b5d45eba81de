#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/frame/HoldingWindowFit.h"

namespace calvet
{

class QuixAudioProcessor;

/** An editor whose one content component is laid out at a fixed design size
    (2000 x 1200) and scaled as a whole to the editor's width. It is its own bounds
    constrainer, for its resize corner and for whatever holds it (the Standalone's
    window, a host): sizes keep 5:3 within 666 x 400 .. 2000 x 1200. Every finished
    resize is stored in the project (the processor's editor size) and in "GUISize.txt"
    of the content folder, which a new instance opens at: a corner drag when the mouse
    is released, a resize by the window that holds the editor once its size has
    settled (or when the editor closes first). The Standalone's window is kept at sizes
    the editor fills whatever resized it, the window manager included (HoldingWindowFit). */
class QuixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::ComponentBoundsConstrainer,
                                 public juce::Timer
{
public:
    explicit QuixAudioProcessorEditor (QuixAudioProcessor&);
    ~QuixAudioProcessorEditor() override;

    /** Sets the limits and chooses the window size: the project's own size, else
        "GUISize.txt", else 1000 x 600 (scale 0.5). */
    void restoreEditorSize();

    void resized() override;
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;
    void resizeStart() override;
    void resizeEnd() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    /** Stores a size that the window holding the editor gave it, once no resize has
        followed for settleMilliseconds; sizes outside the limits are not stored. */
    void timerCallback() override;

    static constexpr int settleMilliseconds = 500;

    double getScale() const noexcept { return scale; }
    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    juce::Component* getContent() const noexcept { return content.get(); }
    juce::ResizableCornerComponent* getResizeCorner() const noexcept { return resizeCorner.get(); }
    /** The last rectangle the constrainer applied (empty until the first one). */
    juce::Rectangle<int> getLastAppliedBounds() const noexcept { return bounds; }

    /** "GUISize.txt" of the processor's content folder (a file that does not exist
        when no content folder is known). */
    juce::File getSizeFile() const;

    /** A size taken from "GUISize.txt", fitted into the editor's limits and its 5:3 shape.
        A size that is already valid (within the limits, and within a pixel of 5:3, as
        the resize corner rounds it) comes back unchanged. */
    static juce::Point<int> fitStoredSize (int width, int height);
    /** The project's saved size, each side kept within its limits (a missing or
        non-positive height gives the half design height). */
    static juce::Point<int> limitProjectSize (int width, int height);

    static constexpr int fixedDesignWidth = 2000;
    static constexpr int fixedDesignHeight = 1200;

protected:
    /** Makes the content child: laid out at the design size and scaled. */
    void setContent (std::unique_ptr<juce::Component> newContent);
    /** Adds the resize corner; the editor hears the corner's double-clicks. */
    void addResizeCorner();

private:
    void applyScale (double newScale);
    void storeSize();
    void writeSizeFile() const;

    juce::Rectangle<int> bounds;
    std::unique_ptr<juce::Component> content;
    QuixAudioProcessor& quixProcessor;
    int designWidth = fixedDesignWidth, designHeight = fixedDesignHeight;
    double scale = 0.5;
    bool defaultIsHalfSize = false;
    bool cornerDragging = false;
    juce::Rectangle<int> storedSize; ///< the size opened at or last stored, at 0, 0
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    HoldingWindowFit holdingWindowFit { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuixAudioProcessorEditor)
};

} // namespace calvet
