#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The playable keyboard of the "Keys" page: JUCE's keyboard component drawn in the skin's
    colours, with a skin image for the black keys. It is bound to the plug-in state's keyboard
    state, which the processor merges into every block, so clicked keys sound and host notes
    light up. */
class CalvetKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CalvetKeyboard (juce::MidiKeyboardState& keyboardState);
    ~CalvetKeyboard() override;

    /** "Disable All Animations": true stops the timer with which the keyboard repaints keys
        whose state changed (keys then stay as last drawn); false starts it again at 100 ms. */
    void setAnimationsDisabled (bool disabled);
    bool isAnimating() const noexcept { return keyRepaintTimer().isTimerRunning(); }
    int getAnimationInterval() const noexcept { return keyRepaintTimer().getTimerInterval(); }

    /** The skin's "Black_1.png"; an empty image leaves the black keys plain. */
    void setBlackKeyImage (const juce::Image& image) { blackKeyImage = image; repaint(); }
    const juce::Image& getBlackKeyImage() const noexcept { return blackKeyImage; }

    /** The key's colour as drawn (tests probe it through painting). */
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown,
                        bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown,
                        bool isOver, juce::Colour noteFillColour) override;

private:
    // JUCE keeps the keyboard's repaint timer as a private base; an explicit cast is the
    // one conversion the language allows to it.
    juce::Timer& keyRepaintTimer() noexcept { return *(juce::Timer*) this; }
    const juce::Timer& keyRepaintTimer() const noexcept { return *(const juce::Timer*) this; }

    juce::MidiKeyboardState& state;
    juce::Image blackKeyImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalvetKeyboard)
};

/** The "Keys" page: a four-octave keyboard (notes 36 to 83) over the skin's background image. */
class Keys : public juce::Component
{
public:
    static constexpr int lowestNote = 36, highestNote = 83, whiteKeys = 28;

    explicit Keys (juce::MidiKeyboardState& state);
    ~Keys() override;

    void setBackgroundImage (const juce::Image& image) { backgroundImage = image; repaint(); }
    CalvetKeyboard& getKeyboard() noexcept { return keyboard; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Image backgroundImage;
    CalvetKeyboard keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keys)
};
