#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

/** The keys the keyboard draws: a keyboard state of the message thread's own. JUCE's keyboard
    joins its state's listeners in its base-class constructor, before a derived keyboard exists;
    were that the processor's state, the audio thread could call it while it is still being
    built. Held as a base so that it exists before the keyboard base is built with it. */
struct ShownKeyboardState
{
    juce::MidiKeyboardState shownNotes;
};

/** The playable keyboard of the "Keys" page: JUCE's keyboard component drawn in the skin's
    colours, with a skin image for the black keys. The plug-in state's keyboard state, which the
    processor merges into every block, is the model: a click or a computer key plays into it at
    once, and the keys drawn follow it (host notes light up) within a tick of the keyboard's own
    timer. */
class CalvetKeyboard : private ShownKeyboardState, public juce::MidiKeyboardComponent
{
public:
    explicit CalvetKeyboard (juce::MidiKeyboardState& keyboardState);
    ~CalvetKeyboard() override;

    /** "Disable All Animations": true stops the timer with which the keyboard repaints keys
        whose state changed (keys then stay as last drawn); false starts it again at 100 ms. */
    void setAnimationsDisabled (bool disabled);
    bool isAnimating() const noexcept { return keyRepaintTimer().isTimerRunning(); }
    int getAnimationInterval() const noexcept { return keyRepaintTimer().getTimerInterval(); }

    /** Takes the model's notes into the keys drawn; the keyboard's timer does it whenever the
        model has changed, so only a test without a message loop calls it. */
    void showNotesOfModel();

    /** Repaints the keys drawn down when the key-down colour has changed since they were
        drawn (the colour page, or Rainbow Mode on every tick): JUCE's keyboard repaints only
        keys whose state changed, so a held key would keep the colour it was drawn with. The
        keyboard's timer does it while the keyboard animates. */
    void followKeyDownColour();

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

    // Told of every note of the model, on the audio thread too: it only marks the keys as
    // out of date. Final, and joined once built, so no call reaches a part still being built.
    struct ModelWatch final : juce::MidiKeyboardState::Listener
    {
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { changed.store (true); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { changed.store (true); }
        std::atomic<bool> changed { true };
    };

    // The keys played on this keyboard (clicks, computer keys, focus lost) go to the model
    // as they happen; the notes copied from the model do not go back.
    struct PlayedKeys final : juce::MidiKeyboardState::Listener
    {
        explicit PlayedKeys (juce::MidiKeyboardState& m) : model (m) {}
        void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        juce::MidiKeyboardState& model;
        bool copying = false;
    };

    struct ModelTimer final : juce::Timer
    {
        explicit ModelTimer (CalvetKeyboard& k) : keyboard (k) {}
        void timerCallback() override;
        CalvetKeyboard& keyboard;
    };

    juce::MidiKeyboardState& model;
    juce::Colour keyDownColourShown; // the key-down colour the held keys were last repainted for
    ModelWatch modelWatch;
    PlayedKeys playedKeys { model };
    ModelTimer modelTimer { *this };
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
