/*
 * Keeps two keyboard states in step: the model, which the audio thread also plays into, and
 * shownNotes, which the JUCE keyboard draws. A key played here enters shownNotes first and
 * PlayedKeys passes it on to the model at once. A note in the model only sets a flag, and a 30 ms
 * timer on the message thread then copies the differences into shownNotes. The copying flag breaks
 * the loop between the two. The page at the end fits 28 white keys to its width.
 */
#include "gui/synth/CalvetKeyboard.h"
#include "gui/synth/SynthColours.h"

CalvetKeyboard::CalvetKeyboard (juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent (shownNotes, juce::MidiKeyboardComponent::horizontalKeyboard),
      model (keyboardState)
{
    shownNotes.addListener (&playedKeys);
    // Joined before the first copy, so a note that arrives during the copy sets the flag and is
    // fetched on the next tick.
    model.addListener (&modelWatch);
    showNotesOfModel(); // notes held when the page opens are drawn down at once
    keyDownColourShown = findColour (keyDownOverlayColourId);
    modelTimer.startTimer (30);
}

// The watch leaves the model's listeners under the model's lock, before any part of the
// keyboard is destroyed: no call from the audio thread reaches it after this line.
CalvetKeyboard::~CalvetKeyboard()
{
    model.removeListener (&modelWatch);
    modelTimer.stopTimer();
    // playedKeys is a member and is destroyed before shownNotes, which is a base, so it has to
    // leave that state's listeners here.
    shownNotes.removeListener (&playedKeys);
}

void CalvetKeyboard::showNotesOfModel()
{
    // Cleared before the notes are read: a change during the loop sets the flag again. Clearing it
    // afterwards could lose that note until the next change.
    modelWatch.changed.store (false);
    // noteOn and noteOff call their listeners before they return, so PlayedKeys sees this flag for
    // each copied note. The old value comes back on leaving the function.
    const juce::ScopedValueSetter<bool> copying (playedKeys.copying, true);
    for (int note = 0; note < 128; ++note)
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            const bool on = model.isNoteOn (channel, note);
            if (on == shownNotes.isNoteOn (channel, note))
                continue;
            if (on)
                shownNotes.noteOn (channel, note, 1.0f);
            else
                shownNotes.noteOff (channel, note, 0.0f);
        }
    }
}

void CalvetKeyboard::PlayedKeys::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    // The model's own watch is set off by this too; the next copy then finds both states equal and
    // changes nothing.
    if (! copying)
        model.noteOn (channel, note, velocity);
}

void CalvetKeyboard::PlayedKeys::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! copying)
        model.noteOff (channel, note, velocity);
}

void CalvetKeyboard::ModelTimer::timerCallback()
{
    // Runs with animations disabled as well, since this timer is not the one setAnimationsDisabled
    // stops; only the colour check below depends on that.
    if (keyboard.modelWatch.changed.load())
        keyboard.showNotesOfModel();
    if (keyboard.isAnimating())
        keyboard.followKeyDownColour();
}

void CalvetKeyboard::followKeyDownColour()
{
    // Every key drawn down since the last change was drawn in the colour then current.
    const auto colour = findColour (keyDownOverlayColourId);
    if (colour == keyDownColourShown)
        return;
    keyDownColourShown = colour;

    const int channels = getMidiChannelsToDisplay();
    // The range includes its last note. Key bounds are fractional, so they are rounded outwards to
    // leave no edge in the old colour.
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        if (shownNotes.isNoteOnForChannels (channels, note))
            repaint (getRectangleForKey (note).getSmallestIntegerContainer());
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
    // The look and feel is asked directly because the component's own findColour would give the
    // transparent white that Keys sets for the background.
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

    // The image covers the plain fill; the pressed and hover tints come after it and are
    // translucent, so the image stays visible beneath them.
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

    // The range is set before the lowest visible key, which JUCE limits to the range.
    if (keyboard.getRangeStart() != lowestNote || keyboard.getRangeEnd() != highestNote)
        keyboard.setAvailableRange (lowestNote, highestNote);

    // A page 888 wide leaves 840 pixels, so each white key is 30 wide. At 48 or less the result is
    // not positive and the former key width stays.
    const float keyWidth = (float) (getWidth() - 48) / (float) whiteKeys;
    if (keyWidth > 0.0f && keyboard.getKeyWidth() != keyWidth)
        keyboard.setKeyWidth (keyWidth);

    // The 28 white keys fill the width exactly, so the lowest key is the first one shown.
    if (keyboard.getLowestVisibleKey() != lowestNote)
        keyboard.setLowestVisibleKey (lowestNote);
}
