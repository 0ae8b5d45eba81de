#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

/** The editor panel of one voice filter: a response display, a type chooser (its closed box
    shows the short type texts "--", "LP" .. "AHP"), a slope chooser and ten knobs (drive,
    cutoff, resonance, keytrack, envelope amount; the filter envelope's attack, hold, decay,
    sustain, release). The main screen binds the controls to filter 1's or filter 2's
    parameters; the panel itself holds no parameter IDs. */
class FilterComponent : public juce::Component,
                        public juce::ComboBox::Listener
{
public:
    /** Stands in for the synth panels' filter display until it is available. */
    struct ResponseDisplay : juce::Component, private juce::Timer
    {
        ResponseDisplay() { startTimer (66); }
        void timerCallback() override {}
        using juce::Timer::startTimer;
        using juce::Timer::stopTimer;
        using juce::Timer::isTimerRunning;
        int curveKind = -1;
        float cutoff = 20.0f, cutoffPosition = 0.0f;
    };

    FilterComponent();
    ~FilterComponent() override;

    /** Gives the display a cutoff in hertz; returns its position (log10 f - log10 20) / 3. */
    float setDisplayCutoff (float hertz);
    /** Stops the display's and the knobs' timers, or restarts them. */
    void setAnimationsDisabled (bool disabled);

    /** The closed type chooser's text: the short text of the selected type. */
    juce::String shownTypeText() const;

    static const juce::StringArray shortTypeTexts;

    ResponseDisplay display;
    juce::ComboBox type, slope;
    juce::Slider cutoff, resonance, keytrack, drive;
    juce::Slider attack, decay, sustain, release, envelopeAmount, hold;

    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    std::array<juce::Slider*, 10> knobs() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
