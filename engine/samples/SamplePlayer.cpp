/*
 * Plays a single sample or a set of zones by stepping a fractional read position through the
 * frames and interpolating between neighbours. noteOn picks the rate factor, and getNextSample
 * turns the pitch into an increment, reads, mixes and advances. While the takeover flag is set two
 * streams run: the old one at position, fading out, and the new one at crossfadePosition, which
 * becomes position once the fade ends. The flag is reached through a pointer, so clearing it here
 * also clears it for whoever supplied it.
 */
#include "engine/samples/SamplePlayer.h"
#include <cmath>

void SamplePlayer::init() noexcept
{
    hostSampleRate = 44100.0;
    rateFactor = 0.0;
    pitchRatio = 0.0;
    // Beyond any int frame count, so a one-shot counts as played out until a note sets the
    // position to 0.
    position = 1.0e10;
    crossfadePosition = 0.0;
    crossfadeGain = 1.0f;
    // The gain lost per sample over 20 ms: at 44100 Hz that is 882 samples, so 1/882.
    crossfadeStep = (float) (1.0 / (0.02 * hostSampleRate));
    currentNote = previousNote = 60;
    keyTracking = true;
    loop = false;
    previousTakeover = false;
}

void SamplePlayer::setHostSampleRate (double newRate) noexcept
{
    if (newRate > 0.0)
    {
        hostSampleRate = newRate;
        crossfadeStep = (float) (1.0 / (0.02 * newRate));
    }
    // Runs even when the new rate was rejected, so playback stops in either case.
    reset();
}

void SamplePlayer::reset() noexcept
{
    position = 1.0e10;
    crossfadePosition = 0.0;
    crossfadeGain = 1.0f;
    *takeover = false;
    previousTakeover = false;
}

void SamplePlayer::startFromBeginning() noexcept
{
    position = 0.0;
    crossfadePosition = 0.0;
    crossfadeGain = 1.0f;
    *takeover = false;
    previousTakeover = false;
}

void SamplePlayer::restartMainStream() noexcept
{
    position = 0.0;
    *takeover = false;
    crossfadeGain = 1.0f;
    crossfadePosition = 0.0;
}

void SamplePlayer::noteOn (int note, bool legato) noexcept
{
    if (source == nullptr || source->loading.load())
        return;

    // A single sample has no zones to choose from, so the note numbers stay as they are.
    if (! source->multiSample.load() || source->sample != nullptr)
    {
        rateFactor = source->getRateFactor();
        return;
    }

    // A legato note keeps the sounding zone; otherwise the old note is kept so that a takeover can
    // fade out its zone.
    if (! legato)
    {
        previousNote = currentNote;
        currentNote = note;
    }

    if (auto* zone = source->getZone (currentNote))
        rateFactor = zone->getRateFactor();
}

bool SamplePlayer::isFinished() const noexcept
{
    if (source == nullptr || source->loading.load())
        return true;

    if (source->sample != nullptr)
        return ! loop && position >= source->loopEnd;

    // The last frame has no successor to interpolate towards, so a zone ends one frame early.
    if (auto* zone = source->multiSample.load() ? source->getZone (currentNote) : nullptr)
        return position >= zone->length - 1;

    return true;
}

void SamplePlayer::readFrame (const SampleSource& data, double pos, float& left, float& right) noexcept
{
    left = right = 0.0f;
    const auto* buffer = data.sample.get();
    if (buffer == nullptr || pos < 0.0)
        return;

    const int available = juce::jmin (data.length, buffer->getNumSamples());
    const int i = (int) pos;
    if (i >= available)
        return;

    // The last frame is its own neighbour, which keeps the read inside the buffer. Position 2.25
    // gives frame 2 plus a quarter of the step to frame 3.
    const int next = i + 1 < available ? i + 1 : i;
    const auto weight = (float) (pos - i);
    const float* l = buffer->getReadPointer (0);
    const float* r = buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0);
    left = l[i] + weight * (l[next] - l[i]);
    right = r[i] + weight * (r[next] - r[i]);
}

void SamplePlayer::getNextSample (float pitch, float& left, float& right) noexcept
{
    double increment = 1.0;
    if (keyTracking)
    {
        // The 880 and 69 cancel against those in the rate factor, leaving 2^((pitch - root) / 12)
        // times file rate over host rate. With equal rates, root 60 and pitch 72 the increment is
        // 2, an octave up.
        pitchRatio = std::pow (2.0, ((double) pitch + pitchOffset - 69.0) / 12.0) * 880.0 / hostSampleRate;
        increment = pitchRatio * rateFactor;
    }

    left = right = 0.0f;
    if (source == nullptr || source->loading.load())
        return;

    bool& takingOver = *takeover;
    const SampleSource* mainData = nullptr;
    const SampleSource* incomingData = nullptr;

    if (source->sample != nullptr)
    {
        const int available = juce::jmin (source->length, source->sample->getNumSamples());
        if (available <= 0)
            return;

        // Recomputed per sample against the frames really present, since a load can swap the
        // buffer between calls.
        const auto loopRange = SampleSource::clampLoop (available, source->loopStart, source->loopEnd, true, true);
        const int loopStart = loopRange.getStart();
        const int loopEnd = loopRange.getEnd();

        if (position >= loopEnd)
        {
            if (takingOver && position >= available - 1)
                restartMainStream();
            else if (loop)
                position = loopStart;
            else
                return;
        }

        mainData = incomingData = source;
    }
    else if (source->multiSample.load())
    {
        auto* zone = source->getZone (currentNote);
        if (zone == nullptr)
            return;

        if (position >= zone->length - 1)
        {
            if (takingOver)
                restartMainStream();
            else
                return;
        }

        if (position < 0.0)
            return;

        auto* outgoing = takingOver ? source->getZone (previousNote) : nullptr;
        mainData = outgoing != nullptr ? outgoing : zone;
        incomingData = zone;
    }
    else
    {
        return;
    }

    float mainLeft, mainRight;
    readFrame (*mainData, position, mainLeft, mainRight);

    // Only the flag's rising edge starts a fade; later samples of the same takeover continue it.
    if (takingOver != previousTakeover && takingOver)
    {
        crossfadePosition = 0.0;
        crossfadeGain = 1.0f;
    }
    previousTakeover = takingOver;

    if (takingOver)
    {
        float inLeft, inRight;
        readFrame (*incomingData, crossfadePosition, inLeft, inRight);
        // The new stream enters at full level; only the old one is scaled.
        left = crossfadeGain * mainLeft + inLeft;
        right = crossfadeGain * mainRight + inRight;

        crossfadeGain -= crossfadeStep;
        crossfadePosition += increment;
        if (crossfadeGain <= 0.0f)
        {
            takingOver = false;
            previousTakeover = false;
            position = crossfadePosition;
            crossfadePosition = 0.0;
            crossfadeGain = 1.0f;
        }
    }
    else
    {
        left = mainLeft;
        right = mainRight;
    }

    position += increment;
}

void SamplePlayer::renderBlock (float pitch, float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        getNextSample (pitch, left[i], right[i]);
}

void SamplePlayer::sharedNoteOn (int note, bool keysWereDown) noexcept
{
    // Decided before noteOn, which can change currentNote and with it the zone that isFinished
    // looks at.
    const bool restart = ! keysWereDown || isFinished();
    noteOn (note, ! restart);
    if (restart)
        startFromBeginning();
}
