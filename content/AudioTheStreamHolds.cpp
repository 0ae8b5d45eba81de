#include "content/AudioTheStreamHolds.h"
#include "core/FileInput.h"
#include <limits>
#include <new>

namespace calvet
{

std::unique_ptr<juce::AudioBuffer<float>> readAudioTheStreamHolds (juce::AudioFormatReader& reader,
                                                                   bool compressed,
                                                                   juce::int64 maximumFrames,
                                                                   int numChannels,
                                                                   const std::function<bool()>& shouldStop)
{
    const auto streamBytes = reader.input != nullptr ? reader.input->getTotalLength() : (juce::int64) -1;
    if (streamBytes < 0 || numChannels <= 0)
        return {};

    auto wanted = juce::jmin (reader.lengthInSamples, maximumFrames, (juce::int64) std::numeric_limits<int>::max());

    // Every frame of an uncompressed file is in the file, so a header claiming more than the
    // file holds (a damaged or cut-off file) gets no room for the frames that are not there.
    if (! compressed)
    {
        const auto frameBytes = juce::jmax ((juce::int64) 1, (juce::int64) ((reader.numChannels * reader.bitsPerSample) / 8));
        wanted = juce::jmin (wanted, streamBytes / frameBytes);
    }

    if (wanted <= 0)
        return {};

    // Four frames per byte is more than a recording that is not mostly silence needs, so such
    // a compressed file still gets one allocation of exactly its frames.
    constexpr int chunk = 1 << 16;
    const bool stereo = reader.numChannels > 1;
    int capacity = (int) wanted;
    if (compressed)
        capacity = (int) juce::jmin (wanted, juce::jmax ((juce::int64) chunk, 4 * streamBytes));
    int frames = 0;

    // A failed allocation is a failed load.
    try
    {
        auto buffer = std::make_unique<juce::AudioBuffer<float>> (numChannels, capacity);

        for (;;)
        {
            if (shouldStop != nullptr && shouldStop())
                return {};

            // A reader that found its stream ending early has lowered its length.
            wanted = juce::jmin (wanted, reader.lengthInSamples);
            if (frames >= wanted)
                break;

            const int num = (int) juce::jmin ((juce::int64) chunk, wanted - frames);
            if (frames + num > capacity)
            {
                capacity = (int) juce::jmin (wanted, (juce::int64) capacity * 2);
                buffer->setSize (numChannels, capacity, true);
            }

            // A file that could not be read to its end is no recording that ends early: JUCE's
            // readers fill what they could not read with silence, which is not the file's audio.
            if (! reader.read (buffer.get(), frames, num, frames, true, stereo) || hasReadFailed (*reader.input))
                return {};
            frames += num;
        }

        // The last read may have run past an end found during it.
        frames = (int) juce::jmin ((juce::int64) frames, reader.lengthInSamples);
        if (frames <= 0)
            return {};
        if (frames < capacity)
            buffer->setSize (numChannels, frames, true);

        return buffer;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace calvet
