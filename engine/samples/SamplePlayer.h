#pragma once

#include "engine/samples/SampleSource.h"

/** A voice's playback of the SampleSource: one stereo output sample per call.

    A note on a silent voice starts at frame 0; a note that takes over a sounding voice
    (the framework sets the takeover flag) starts a fresh stream from frame 0 at full
    level while the old one fades out linearly over 20 ms. Every read is bounded by the
    buffer it reads from, and the source's data pointers are re-read every sample, so a
    sample swapped in by a load is picked up at once. Audio thread only; never allocates. */
class SamplePlayer
{
public:
    SamplePlayer() { init(); }

    /** Starting values: silent until a note starts it. */
    void init() noexcept;

    void setSource (SampleSource* newSource) noexcept { source = newSource; }
    /** The framework's takeover flag of the voice that owns this player. */
    void setTakeoverFlag (bool* flag) noexcept { takeover = flag != nullptr ? flag : &ownTakeover; }

    /** Also resets the playback, as a hard stop does. */
    void setHostSampleRate (double newRate) noexcept;

    /** Note-on set-up: the rate factor of the sample or zone, and the zone's notes. */
    void noteOn (int note, bool legato) noexcept;
    /** A note on a silent voice: the main stream starts at frame 0 without a crossfade. */
    void startFromBeginning() noexcept;
    /** A hard stop. */
    void reset() noexcept;

    /** Renders one sample at the given pitch (MIDI note, glide and bends included). */
    void getNextSample (float pitch, float& left, float& right) noexcept;

    /** True once a one-shot has played out (or before any note). */
    bool isFinished() const noexcept;

    /** Renders a run at one pitch: the synthesiser's shared, free-running playback that
        voices read when "Retrig every note" is off. */
    void renderBlock (float pitch, float* left, float* right, int numSamples) noexcept;

    /** A note for the shared playback: it restarts only for the first key of a phrase
        or when the sample has played out, and otherwise runs on at the new pitch. */
    void sharedNoteOn (int note, bool keysWereDown) noexcept;

    bool keyTracking = true;
    bool loop = false;
    /** Semitones added to the pitch ("samplePitch"). */
    float pitchOffset = 0.0f;

    double hostSampleRate = 44100.0;
    double rateFactor = 0.0;
    double pitchRatio = 0.0;
    double position = 1.0e10;
    double crossfadePosition = 0.0;
    float crossfadeGain = 1.0f;
    float crossfadeStep = 1.0f / 882.0f;
    bool previousTakeover = false;
    int currentNote = 60;
    int previousNote = 60;

private:
    static void readFrame (const SampleSource& data, double pos, float& left, float& right) noexcept;
    void restartMainStream() noexcept;

    SampleSource* source = nullptr;
    bool ownTakeover = false;
    bool* takeover = &ownTakeover;
};
