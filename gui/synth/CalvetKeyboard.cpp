#include "gui/synth/CalvetKeyboard.h"
#include "gui/synth/SynthColours.h"

CalvetKeyboard::CalvetKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      state (keyboardState)
{
}

// The audio thread calls the keyboard state's listeners while it merges notes into a
// block. The base class leaves that list only in its own destructor, after this part of
// the object is gone; leave it first, under the state's lock, so no call reaches a
// half-destroyed keyboard. The base is a private one of JUCE's keyboard: the language
// lets an explicit cast name it all the same, and removing twice is harmless.
CalvetKeyboard::~CalvetKeyboard()
{
    state.removeListener ((juce::MidiKeyboardState::Listener*) this);
}

void CalvetKeyboard::setAnimationsDisabled (bool disabled)
{
    if (disabled)
        keyRepaintTimer().stopTimer();
    else
        keyRepaintTimer().startTimer (100);
}

void CalvetKeyboard::drawWhiteNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour, juce::Colour)
{
    auto& lf = getLookAndFeel();
    const auto fill = isDown ? findColour (keyDownOverlayColourId)
                             : (lf.isColourSpecified (whiteNoteColourId) ? lf.findColour (whiteNoteColourId) : juce::Colours::white);
    g.setColour (fill);
    g.fillRect (area.withTrimmedLeft (2.0f));

    g.setColour (lf.isColourSpecified (keySeparatorLineColourId) ? lf.findColour (keySeparatorLineColourId)
                                                                 : juce::Colour (0x66000000));
    g.drawRect (area, 1.0f);

    if (isOver && ! isDown)
    {
        g.setColour (calvet::accentColourOf (*this).withAlpha (0.5f));
        g.drawRect (area.withTrimmedLeft (2.0f), 1.0f);
    }
}

void CalvetKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                    bool isOver, juce::Colour noteFillColour)
{
    g.setColour (noteFillColour);
    g.fillRect (area);

    if (blackKeyImage.isValid())
        g.drawImage (blackKeyImage, area, juce::RectanglePlacement::stretchToFit);

    if (isDown)
    {
        g.setColour (findColour (keyDownOverlayColourId).withAlpha (0.5f));
        g.fillRect (area);
    }
    else if (isOver)
    {
        g.setColour (calvet::accentColourOf (*this).withAlpha (0.4f));
        g.fillRect (area);
    }
}

//==============================================================================
Keys::Keys (juce::MidiKeyboardState& state) : keyboard (state)
{
    // Transparent: the keyboard's background fill lets the page image show around the keys.
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colours::white.withAlpha (0.0f));
    addAndMakeVisible (keyboard);
}

Keys::~Keys() = default;

void Keys::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void Keys::resized()
{
    keyboard.setBounds (24, 30, getWidth() - 48, getHeight() - 30);

    if (keyboard.getRangeStart() != lowestNote || keyboard.getRangeEnd() != highestNote)
        keyboard.setAvailableRange (lowestNote, highestNote);

    const float keyWidth = (float) (getWidth() - 48) / (float) whiteKeys;
    if (keyWidth > 0.0f && keyboard.getKeyWidth() != keyWidth)
        keyboard.setKeyWidth (keyWidth);

    // The 28 white keys fill the width exactly, so the lowest key is the first one shown.
    if (keyboard.getLowestVisibleKey() != lowestNote)
        keyboard.setLowestVisibleKey (lowestNote);
}
