#include "content/VorbisAudioFormat.h"
#include "content/AudioReaderChecks.h"
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#include <cstring>
#include <limits>

namespace calvet
{

namespace
{
class VorbisReader : public juce::AudioFormatReader
{
public:
    explicit VorbisReader (juce::InputStream* in) : juce::AudioFormatReader (in, "Ogg-Vorbis file")
    {
        sampleRate = 0;
        usesFloatingPointData = true;

        ov_callbacks callbacks {};
        callbacks.read_func = readCallback;
        callbacks.seek_func = seekCallback;
        callbacks.close_func = closeCallback;
        callbacks.tell_func = tellCallback;

        if (ov_open_callbacks (input, &file, nullptr, 0, callbacks) != 0)
            return;

        opened = true;
        if (auto* info = ov_info (&file, -1))
        {
            // A stream whose length cannot be found holds nothing that can be read.
            lengthInSamples = juce::jmax ((ogg_int64_t) 0, ov_pcm_total (&file, -1));
            numChannels = (unsigned int) juce::jmax (0, info->channels);
            bitsPerSample = 16;
            sampleRate = (double) info->rate;
        }

        position = ov_pcm_tell (&file);
    }

    ~VorbisReader() override
    {
        if (opened)
            ov_clear (&file);
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        while (numSamples > 0 && startSampleInFile < lengthInSamples)
        {
            // Reads in order simply go on decoding: the position vorbisfile tells follows the
            // pages' granule positions, which a damaged stream can make jump.
            if (startSampleInFile != position)
            {
                if (ov_pcm_seek (&file, startSampleInFile) != 0)
                {
                    endAt (startSampleInFile);
                    break;
                }
                position = startSampleInFile;
            }

            float** decoded = nullptr;
            int bitStream = 0;
            const auto wanted = (int) juce::jmin ((juce::int64) numSamples, lengthInSamples - startSampleInFile);
            const auto got = (int) ov_read_float (&file, &decoded, wanted, &bitStream);

            // The end of the stream, or a break in it: nothing after this decodes in order.
            if (got <= 0 || decoded == nullptr)
            {
                endAt (startSampleInFile);
                break;
            }

            // A chained stream's links may differ in channel count: copy what this one has.
            const auto* info = ov_info (&file, -1);
            const int channels = juce::jmin (numDestChannels, (int) numChannels, info != nullptr ? info->channels : 0);
            for (int i = 0; i < channels; ++i)
                if (destSamples[i] != nullptr)
                    std::memcpy (destSamples[i] + startOffsetInDestBuffer, decoded[i], sizeof (float) * (size_t) got);
            for (int i = juce::jmax (0, channels); i < numDestChannels; ++i)
                if (destSamples[i] != nullptr)
                    std::memset (destSamples[i] + startOffsetInDestBuffer, 0, sizeof (float) * (size_t) got);

            startOffsetInDestBuffer += got;
            startSampleInFile += got;
            position += got;
            numSamples -= got;
        }

        if (numSamples > 0)
            for (int i = 0; i < numDestChannels; ++i)
                if (destSamples[i] != nullptr)
                    std::memset (destSamples[i] + startOffsetInDestBuffer, 0, sizeof (float) * (size_t) numSamples);

        return true;
    }

private:
    /** From here on the length is what the stream really holds. */
    void endAt (juce::int64 frame) noexcept { lengthInSamples = juce::jmin (lengthInSamples, frame); }

    static size_t readCallback (void* buffer, size_t size, size_t count, void* stream)
    {
        if (size == 0)
            return 0;
        const auto wanted = (int) juce::jmin (size * count, (size_t) std::numeric_limits<int>::max());
        return (size_t) juce::jmax (0, static_cast<juce::InputStream*> (stream)->read (buffer, wanted)) / size;
    }

    static int seekCallback (void* stream, ogg_int64_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (stream);
        if (whence == SEEK_CUR)
            offset += in->getPosition();
        else if (whence == SEEK_END)
            offset += in->getTotalLength();

        // A seek that did not happen is not reported as one: vorbisfile would read from the
        // wrong place (a stream whose read failed stands still).
        return in->setPosition (offset) ? 0 : -1;
    }

    static int closeCallback (void*) { return 0; }

    static long tellCallback (void* stream) { return (long) static_cast<juce::InputStream*> (stream)->getPosition(); }

    OggVorbis_File file {};
    juce::int64 position = 0; // the frame the next decoded one is
    bool opened = false;

    JUCE_DECLARE_NON_COPYABLE (VorbisReader)
};
} // namespace

VorbisAudioFormat::VorbisAudioFormat() : juce::AudioFormat ("Ogg-Vorbis file", ".ogg") {}
VorbisAudioFormat::~VorbisAudioFormat() = default;

juce::Array<int> VorbisAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
}

juce::Array<int> VorbisAudioFormat::getPossibleBitDepths() { return { 32 }; }

juce::AudioFormatReader* VorbisAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return openReader<VorbisReader> (sourceStream, deleteStreamIfOpeningFails);
}

juce::AudioFormatWriter* VorbisAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace calvet
