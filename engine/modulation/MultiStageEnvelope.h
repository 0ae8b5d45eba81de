#pragma once

#include "effects/AudioComponent.h"
#include "engine/modulation/EnvelopeStages.h"

namespace calvet
{

/** Plays the main amplitude envelope's point model in seconds: segment after segment
    from the current output (no jump on a new stage or a retrigger), holding at the
    sustain point (the loop start) while the note is held and the model has no loop end.
    A release plays the last segment from wherever the envelope is, then finishes.

    The four modulation inputs stretch the attack, decay and release (by up to 10 s in
    total per stage) and move the sustain level. Segment lengths are computed from the
    model's seconds at the current rate, and a rate change rescales the running segment.
    A held note that passes the last point holds its level there. */
class MultiStageEnvelope : public AudioComponent
{
public:
    MultiStageEnvelope();

    void setModel (EnvelopeStages* newModel) noexcept { model = newModel; }
    EnvelopeStages* getModel() const noexcept { return model; }

    float getNextSample() override;

    /** When the next numSamples samples all hold at the sustain point (no request pending,
        the stage at the loop start without a loop end, not released), plays them at once
        and returns true: the output is then getOutput() for each of them. Otherwise does
        nothing and returns false. */
    bool holdSustainFor (int numSamples) noexcept;
    /** Stores the rate here and in the model, and rescales the running segment. */
    void setSampleRate (double newSampleRate) override;

    /** Note start and note end: the next sample acts on them. */
    void requestTrigger() noexcept { triggerRequested = true; releaseRequested = false; }
    void requestRelease() noexcept { releaseRequested = true; triggerRequested = false; }
    /** A hard stop: stage -1, also in the model for the editor. The next trigger restarts it. */
    void markStopped() noexcept;

    bool isFinished() const noexcept { return finished; }
    bool isReleased() const noexcept { return released; }
    int getStage() const noexcept { return stage; }
    void setStage (int newStage) noexcept { stage = newStage; }
    float getOutput() const noexcept { return output; }

    // Written by the voice from the "Envelope ..." destinations.
    float attackModulation = 0.0f, decayModulation = 0.0f, sustainModulation = 0.0f, releaseModulation = 0.0f;
    bool writesDisplayState = true;
    bool releaseArmed = true;
    bool triggerRequested = false, releaseRequested = false;
    bool gate = false;

    static constexpr double maxModulatedStageSeconds = 10.0;

private:
    void setUpStage (int stageToSetUp) noexcept;

    EnvelopeStages* model = nullptr;
    float k = 1.0f, reciprocalLength = 0.1f;
    double counter = 0.0;
    int stage = 0;
    float output = 0.0f;
    int loopStart = 0, loopEnd = -1;
    int position = 0;
    bool finished = true, released = false;
    float segmentStart = 0.0f, target = 0.0f, step = 0.0f, curve = 0.5f;
    double rawLength = 0.0, length = 2.0;
    float sustainLevel = 1.0f;
    double samplesToSustain = 0.0;
};

} // namespace calvet
