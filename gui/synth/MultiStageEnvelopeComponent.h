#pragma once

#include "gui/synth/MultiStageEnvelopeDisplay.h"
#include "core/BPMAndTimeSignature.h"

namespace calvet
{

/** The options column beside the main envelope display: zoom, grid snapping and the
    sustain-loop switch. */
class EnvelopeOptions : public juce::Component,
                        private juce::Slider::Listener,
                        private juce::Button::Listener
{
public:
    explicit EnvelopeOptions (MultiStageEnvelopeDisplay& display);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider zoomSlider;
    juce::ToggleButton snapButton, sustainLoopButton;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    MultiStageEnvelopeDisplay* display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeOptions)
};

/** The main envelope panel: the point display with its scroll bar and options, and five
    small sliders (Att, Hold, Dec, Sus, Rel) that, like up to four knobs of the main screen
    attached to it, follow the envelope's points:

    Att = time of point 1, Hold = time of point 2, Dec = time of point 3,
    Sus = level of the loop-start point, Rel = time of the last point.

    Turning a slider or knob moves its point; dragging a point turns its controls. A control
    whose point the envelope does not have is left alone. Message thread only. */
class MultiStageEnvelopeComponent : public juce::Component,
                                    private juce::ScrollBar::Listener,
                                    private juce::Slider::Listener,
                                    private MultiStageEnvelopeDisplay::Listener,
                                    private EnvelopeStages::Listener,
                                    private BPMAndTimeSignature::Listener
{
public:
    // The same order as EnvelopeStages::StageControl, whose mapping onto the points they use.
    enum Control { attackControl = 0, holdControl, decayControl, sustainControl, releaseControl, numControls };

    explicit MultiStageEnvelopeComponent (EnvelopeStages& envelope);
    ~MultiStageEnvelopeComponent() override;

    /** The main screen's compact form: no options or scroll bar, a display that neither
        inserts points nor opens its menu. */
    void setCompactLayout();
    void hideKnobs() { showKnobs = false; resized(); }

    /** Ties the main screen's knobs to the envelope (hold is ignored; null knobs are skipped)
        and shows the envelope's values on them, without notification: only turning a knob
        writes into the envelope. */
    void attachKnobs (juce::Slider* attack, juce::Slider* hold, juce::Slider* decay,
                      juce::Slider* sustain, juce::Slider* release);

    MultiStageEnvelopeDisplay& getDisplay() noexcept { return display; }
    EnvelopeOptions& getOptions() noexcept { return options; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    juce::Slider& getOwnSlider (Control c) noexcept { return ownSliders[(size_t) c]; }
    bool isCompact() const noexcept { return compactLayout; }

    /** The envelope value a control shows: nullopt when the envelope lacks its point. */
    std::optional<float> readControlValue (Control) const;
    /** Writes a control's value into its point; does nothing when the point is missing. */
    void writeControlValue (Control, float value);

    void resized() override;
    void mouseExit (const juce::MouseEvent&) override;

    // Listener callbacks, public so the owner and tests can drive them like the widgets do.
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void pointDragged (int pointIndex, float stageTime, float level) override;
    void pointDragEnded (int pointIndex) override;
    void envelopeChanged (const juce::String& id) override;
    void tempoChanged (double bpm, int numerator, int denominator) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

private:
    void setControlsFromEnvelope (juce::NotificationType forAttachedKnobs);
    juce::Slider* attachedKnob (Control c) const noexcept { return attached[(size_t) c].getComponent(); }
    /** True while the display drags the point that control c stands for: its attached knob
        is then turned by the drag itself, as a gesture, not set quietly. */
    bool isDraggedByDisplay (Control c) const noexcept;
    void endKnobGestures();

    bool showKnobs = true, compactLayout = false;
    MultiStageEnvelopeDisplay display;
    EnvelopeStages* envelope;
    juce::ScrollBar scrollBar { false };
    EnvelopeOptions options;
    // The knobs belong to the main screen, which may delete them before this panel.
    std::array<juce::Component::SafePointer<juce::Slider>, numControls> attached {};
    std::array<juce::Slider, numControls> ownSliders;
    std::array<juce::Label, numControls> labels;
    // A drag of a point turns its knobs as a user's drag of them would: from the first
    // step to the release, each knob it moves is in a drag gesture (so the host hears
    // begin, values, end).
    std::array<std::unique_ptr<juce::Slider::ScopedDragNotification>, numControls> knobGestures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageEnvelopeComponent)
};

} // namespace calvet
