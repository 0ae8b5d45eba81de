#pragma once

#include "engine/voice/LinearRamp.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace calvet
{

/** A voice of the MPE framework: a velocity curve with a smoothed velocity, glide
    from the previous note and a smoothed pitch bend. getNextPitch gives the note
    pitch (MIDI note number plus bend) for each rendered sample. */
class QuixMPESynthesiserVoice : public juce::MPESynthesiserVoice
{
public:
    QuixMPESynthesiserVoice();
    ~QuixMPESynthesiserVoice() override;

    virtual void setModWheel (float /*value*/) {}

    /** Called first thing at every note start: velocity, glide and bend set-up. */
    void prepareNoteStart() noexcept;

    /** Glide plus bend for the next sample, in MIDI note numbers. */
    float getNextPitch() noexcept
    {
        glideOutput = glideRamp.getNextValue();
        pitchOutput = glideOutput + bendRamp.getNextValue();
        return pitchOutput;
    }

    /** The bend that every voice shares (pitch wheel, master channel), in semitones. */
    void setSharedBend (float semitones) noexcept;

    /** The bend of this voice's own note (an MPE member channel), in semitones. */
    void setNoteBend (float semitones) noexcept;

    struct Links
    {
        const float* portamentoTime = nullptr;
        const bool* monoMode = nullptr;
        const bool* glideAlways = nullptr;
        const bool* legato = nullptr;
        const bool* keysDown = nullptr;
        const int* previousNote = nullptr;
        const int* heldKeyCount = nullptr;
    };

    void setLinks (const Links& newLinks) noexcept { links = newLinks; }
    const Links& getLinks() const noexcept { return links; }

    bool isMonoMode() const noexcept { return links.monoMode != nullptr && *links.monoMode; }
    bool areKeysDown() const noexcept { return links.keysDown != nullptr && *links.keysDown; }

    double getSampleRate() const noexcept { return currentSampleRate; }

    float velocityCurve = 0.5f;
    LinearRamp velocityRamp;
    bool hardStopped = true;
    LinearRamp glideRamp;
    LinearRamp bendRamp;
    float lastBend = 0.0f;
    float noteBend = 0.0f;
    float pitchOutput = 0.0f;
    float glideOutput = -1.0f; // below 0 until the voice has played a pitch
    bool takeover = false;

protected:
    Links links;
};

} // namespace calvet
