#pragma once

#include "effects/AudioComponent.h"
#include "engine/modulation/EnvelopeStages.h"
#include <atomic>

namespace calvet
{

class BPMAndTimeSignature;

/** Plays a modulation envelope's point model in tempo units (one unit is a whole note
    at the current tempo and time signature) with the model's mode: "One Shot" plays
    once and holds its last value, "Loop" repeats loop start .. loop end, "Loop-Rel"
    repeats until release and then plays to the end, "Sustain" holds the loop end's
    level until release. The output is mapped by the model's polarity.

    The segment length is taken from the tempo at each segment's set-up; a tempo that is
    not positive counts as 120 beats per minute. A rate change rescales the running
    segment. Every point read is clamped to the model's points. */
class ModulationEnvelope : public AudioComponent
{
public:
    static constexpr int bufferSize = 4096;

    explicit ModulationEnvelope (const BPMAndTimeSignature* tempoRecord = nullptr);

    void setModel (EnvelopeStages* newModel) noexcept { model = newModel; }
    EnvelopeStages* getModel() const noexcept { return model; }
    void setTempoRecord (const BPMAndTimeSignature* record) noexcept { tempo = record; }

    float getNextSample() override;
    /** Stores the rate here and in the model, and rescales the running segment. */
    void setSampleRate (double newSampleRate) override;

    /** Fills positions start..end-1 of the output buffer with successive samples, only while isUsed. */
    void renderIntoBuffer (int end, int start) noexcept;
    float* getBuffer() noexcept { return buffer; }
    const float* getBuffer() const noexcept { return buffer; }

    void requestTrigger() noexcept { triggerRequested = true; releaseRequested = false; }
    void requestRelease() noexcept { releaseRequested = true; triggerRequested = false; }
    /** Restarts at stage 0 from the current output at once (a new note in "Every Note" mode). */
    void restartFromCurrentOutput() noexcept;
    /** A hard stop: stage -1, also in the model for the editor. */
    void markStopped() noexcept;

    bool isFinished() const noexcept { return finished; }
    int getStage() const noexcept { return stage; }
    /** The unmapped output. */
    float getOutput() const noexcept { return output; }
    /** Samples in one tempo unit at the current tempo, time signature and rate. */
    double computeSamplesPerUnit() const noexcept;

    std::atomic<bool> isUsed { false };
    bool triggerRequested = false, releaseRequested = false;
    bool gate = false;
    bool writesDisplayState = true;

private:
    void setUpStage (int stageToSetUp) noexcept;
    float mapped() const noexcept;
    int samplesInsideSegment() const noexcept;

    float buffer[bufferSize] {};
    double savedCounter = 0.0;
    float reciprocalLength = 0.1f;
    EnvelopeStages* model = nullptr;
    double samplesPerUnit = 1.0;
    const BPMAndTimeSignature* tempo = nullptr;
    float k = 1.0f;
    double counter = 0.0;
    int stage = 0;
    float output = 0.0f;
    int loopStart = 0, loopEnd = -1;
    int position = 0;
    bool finished = true, released = false;
    float segmentStart = 0.0f, target = 0.0f, step = 0.0f, curve = 0.5f;
    double rawLength = 0.0, length = 2.0;
};

} // namespace calvet
