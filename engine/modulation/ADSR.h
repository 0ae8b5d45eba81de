#pragma once

#include "effects/AudioComponent.h"
#include <atomic>

namespace calvet
{

/** A five-state exponential envelope (attack, hold, decay, sustain, release) with
    times in seconds. Each stage approaches a target slightly beyond its end (attack
    aims at 1.3 and stops at 1; decay and release aim 0.0001 past their targets), so
    every stage ends in finite time.

    The times are kept in seconds and the lengths and coefficients are recomputed
    whenever the sample rate is set, so the envelope plays the same at any rate. */
class ADSR : public AudioComponent
{
public:
    enum State { idle = 0, attack = 1, hold = 2, decay = 3, sustain = 4, release = 5 };

    ADSR();

    float getNextSample() override;
    void setSampleRate (double newSampleRate) override;

    void setAttack (float seconds);
    void setHold (float seconds);
    void setDecay (float seconds);
    void setRelease (float seconds);
    /** Sets the sustain level and recomputes the decay's base. */
    void setSustainLevel (float level);

    /** Gate on: attack from the current output, so a retrigger does not jump. */
    void noteOn() noexcept { state = attack; stateChanged = true; }
    /** Gate off: release from the current output unless idle. */
    void noteOff() noexcept { if (state != idle) state = release; }
    /** Output 0 and previous state idle, for a note that starts from silence. */
    void resetOutput() noexcept { output = 0.0f; lastOutput = 0.0f; previousState = idle; }

    int getState() const noexcept { return state; }
    void setState (int newState) noexcept { state = newState; }
    bool hasStateChanged() const noexcept { return stateChanged; }
    void setStateChanged (bool changed) noexcept { stateChanged = changed; }
    float getOutput() const noexcept { return output; }
    float getSustainLevel() const noexcept { return sustainLevel; }
    float getAttackSeconds() const noexcept { return attackSeconds; }
    float getHoldLength() const noexcept { return holdLength; }

    /** Set by the owner while a matrix row uses this envelope. */
    std::atomic<bool> isUsed { false };

    static constexpr float targetRatioA = 0.3f;
    static constexpr float targetRatioDR = 0.0001f;

private:
    static float coefficientFor (float lengthInSamples, float targetRatio) noexcept;
    void updateAttack() noexcept;
    void updateDecay() noexcept;
    void updateRelease() noexcept;

    bool stateChanged = false;
    int previousState = idle;
    int state = attack;
    float lastOutput = 0.0f;
    float output = 0.0f;

    float attackSeconds = 0.0001f, holdSeconds = 0.0f, decaySeconds = 0.0001f, releaseSeconds = 0.0001f;
    float attackLength = 0, holdLength = 0, decayLength = 0, releaseLength = 0;
    float attackCoefficient = 0, decayCoefficient = 0, releaseCoefficient = 0;
    float sustainLevel = 1.0f;
    float attackBase = 0, decayBase = 0, releaseBase = 0;
    float holdCounter = 0;
};

} // namespace calvet
