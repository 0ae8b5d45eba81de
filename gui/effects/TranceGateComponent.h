#pragma once

#include "gui/effects/EffectComponent.h"
#include "gui/frame/Knob.h"
#include "gui/synth/GateComponent.h"
#include "core/QuixAudioParameter.h"
#include <functional>

/** The trance gate's panel: Speed, Steps and Smooth knobs and the 16-step level
    display, whose marker follows the rack's own running gate (polled every 66 ms,
    whatever the animation setting) and whose active columns follow "Steps". */
class TranceGateComponent : public EffectComponent,
                            public juce::Slider::Listener,
                            public calvet::QuixAudioParameter::Listener,
                            private juce::Timer
{
public:
    TranceGateComponent();
    ~TranceGateComponent() override;

    void attach (calvet::PluginState* state, juce::String rackId) override;
    void setModulationDisplays (juce::String rackId) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void parameterChanged (calvet::QuixAudioParameter*) override;
    /** One poll of the gate's step (the timer calls it every 66 ms). */
    void timerCallback() override;

    /** Where the marker's step is read from; attach points it at the rack's own gate. */
    std::function<int()> stepSource;

    GateComponent& getStepDisplay() noexcept { return stepDisplay; }
    calvet::Knob& getSpeedKnob() noexcept { return speedKnob; }
    calvet::Knob& getStepsKnob() noexcept { return stepsKnob; }
    calvet::Knob& getSmoothKnob() noexcept { return smoothKnob; }
    int getRepaintCount() const noexcept { return displayRepaints; }
    bool isFollowingGate() const noexcept { return isTimerRunning(); }

private:
    void setActiveSteps (double value);

    calvet::Knob speedKnob, stepsKnob, smoothKnob;
    juce::Label speedLabel { {}, "Speed" }, stepsLabel { {}, "Steps" }, smoothLabel { {}, "Smooth" };
    GateComponent stepDisplay;
    juce::String stepsId;
    int lastShownStep = -1;
    int displayRepaints = 0;
};
