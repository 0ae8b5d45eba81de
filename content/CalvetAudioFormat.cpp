/*
 * Reads and writes FLAC streams through libFLAC behind JUCE's reader and writer interfaces.
 * Reading is a pull: readSamples asks libFLAC for a frame, libFLAC fetches bytes through the
 * stream callbacks and hands the frame to useBlock, which stores it in a reservoir that
 * readSamples copies from. Writing is a push: write shifts the samples to their real bit depth and
 * gives them to the encoder, whose bytes go out through writeCallback, and the header is completed
 * when the writer is destroyed. Both classes set an ok flag while being constructed, and without
 * it they neither read nor write.
 */
#include "content/CalvetAudioFormat.h"
#include "content/AudioReaderChecks.h"
#include "core/FileInput.h"
#include <FLAC/all.h>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const char* const calvetFormatName = "Calvet file";

//==============================================================================
class CalvetReader : public juce::AudioFormatReader
{
public:
    // A constructor cannot return a failure, so the outcome is left in the fields. No decoder or a
    // failed init leaves ok false; a stream that yields no STREAMINFO leaves sampleRate at 0.
    explicit CalvetReader (juce::InputStream* in) : juce::AudioFormatReader (in, calvetFormatName)
    {
        lengthInSamples = 0;
        sampleRate = 0;
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return;

        // Success here means the decoder is set up, not that the stream is FLAC: no byte has been
        // read yet.
        ok = FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback,
                                               eofCallback, writeCallback, metadataCallback, errorCallback, this)
             == FLAC__STREAM_DECODER_INIT_STATUS_OK;

        if (! ok)
            return;

        // metadataCallback runs inside this call, so rate, depth, channels and length are in place
        // when it returns.
        FLAC__stream_decoder_process_until_end_of_metadata (decoder);

        // FLAC writes a total of 0 for an unknown length. A positive sampleRate shows that
        // STREAMINFO arrived, because useStreamInfo never leaves it at 0.
        if (lengthInSamples == 0 && sampleRate > 0)
        {
            // The stream does not say how long it is: count it once.
            scanning = true;
            // Each frame reaches useBlock, which only adds up its size while scanning is set:
            // frames of 4096, 4096 and 1000 samples give a length of 9192.
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            scanning = false;
            // Kept aside because reading the metadata again calls useStreamInfo, which puts the
            // header's 0 back into lengthInSamples.
            const auto counted = lengthInSamples;

            // The scan left the stream at its end. The reset goes back to the start through
            // seekCallback, and the metadata must be passed again before the first frame can be
            // decoded.
            FLAC__stream_decoder_reset (decoder);
            FLAC__stream_decoder_process_until_end_of_metadata (decoder);
            lengthInSamples = counted;
        }
    }

    ~CalvetReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    // Each turn of the loop either copies what the reservoir holds of the wanted range or refills
    // the reservoir, until the request is met or a refill brings nothing.
    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (! ok)
            return false;

        while (numSamples > 0)
        {
            const auto reservoirEnd = reservoirStart + samplesInReservoir;

            if (startSampleInFile >= reservoirStart && startSampleInFile < reservoirEnd)
            {
                const int offset = (int) (startSampleInFile - reservoirStart);
                // A request may span frames. With samples 0 to 4095 in the reservoir, 1000 samples
                // from 4000 give offset 4000 and num 96; the other 904 come from later turns.
                const int num = juce::jmin (numSamples, samplesInReservoir - offset);
                const int channels = juce::jmin (numDestChannels, (int) reservoir.size());

                for (int i = 0; i < channels; ++i)
                    if (destSamples[i] != nullptr)
                        std::memcpy (destSamples[i] + startOffsetInDestBuffer, reservoir[(size_t) i].data() + offset,
                                     sizeof (int) * (size_t) num);

                startOffsetInDestBuffer += num;
                startSampleInFile += num;
                numSamples -= num;
                continue;
            }

            if (startSampleInFile >= (juce::int64) lengthInSamples)
            {
                samplesInReservoir = 0;
            }
            else if (startSampleInFile < reservoirStart
                     || startSampleInFile > reservoirStart + juce::jmax (samplesInReservoir, 511))
            {
                // Going back, or too far ahead to decode through, needs a seek, rounded down to a
                // multiple of 512: sample 5000 seeks to 4608 and is then found at offset 392.
                // libFLAC delivers the block that starts at the target through writeCallback
                // before the seek returns, so the seek itself refills the reservoir.
                reservoirStart = startSampleInFile & ~(juce::int64) 511;
                samplesInReservoir = 0;
                FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) reservoirStart);
            }
            else
            {
                // The next frame starts where the current one ends, so the start must move on
                // before the count is cleared. The count is then 0 unless useBlock sets it during
                // the decode call.
                reservoirStart += samplesInReservoir;
                samplesInReservoir = 0;
                FLAC__stream_decoder_process_single (decoder);

                // The stream holds no more frames: a header that promised more was wrong, and
                // from here on the length is what the stream really holds.
                if (samplesInReservoir == 0)
                    lengthInSamples = juce::jmin (lengthInSamples, reservoirStart);
            }

            if (samplesInReservoir == 0)
                break;
        }

        // Whatever could not be decoded is filled with silence, and the read still counts as
        // successful.
        if (numSamples > 0)
            for (int i = 0; i < numDestChannels; ++i)
                if (destSamples[i] != nullptr)
                    std::memset (destSamples[i] + startOffsetInDestBuffer, 0, sizeof (int) * (size_t) numSamples);

        return true;
    }

private:
    void useStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        // A header without a rate gets 44100, which also keeps sampleRate positive as the sign
        // that a header was seen.
        sampleRate = info.sample_rate == 0 ? 44100.0 : (double) info.sample_rate;
        bitsPerSample = info.bits_per_sample;
        lengthInSamples = (juce::int64) info.total_samples; // 36 bits
        numChannels = info.channels;
        // Sized by the frames that really arrive, not by what the header says they will be.
        reservoir.assign (numChannels, {});
    }

    // Runs inside the decode and seek calls. The buffers belong to libFLAC and hold good only
    // during the callback, so the samples are copied out.
    void useBlock (const FLAC__Frame* frame, const FLAC__int32* const buffer[])
    {
        const int blockSize = (int) frame->header.blocksize;

        if (scanning)
        {
            lengthInSamples += blockSize;
            return;
        }

        const int channels = (int) numChannels;
        // Without STREAMINFO the channel count is still 0 and the frame is dropped.
        if (channels <= 0)
            return;

        if (reservoir.size() != (size_t) channels)
            reservoir.resize ((size_t) channels);
        // Channels grow but do not shrink here, so samplesInReservoir, not the vector's size,
        // tells how much is valid.
        for (auto& channel : reservoir)
            if (channel.size() < (size_t) blockSize)
                channel.resize ((size_t) blockSize);

        // libFLAC gives right-justified samples and JUCE wants them left-justified: at 16 bits the
        // shift is 16 and 0x1234 becomes 0x12340000. The limits keep the shift defined for a
        // 32-bit value, and the unsigned cast below does so for negative samples.
        const int shift = juce::jlimit (0, 31, 32 - (int) bitsPerSample);
        const int frameChannels = (int) frame->header.channels;

        for (int i = 0; i < channels; ++i)
        {
            // A frame with fewer channels than the stream repeats its last channel.
            int source = juce::jmin (i, frameChannels - 1);
            while (source > 0 && buffer[source] == nullptr)
                --source;

            if (source < 0 || buffer[source] == nullptr)
                continue;

            auto* src = buffer[source];
            auto* dest = reservoir[(size_t) i].data();
            for (int j = 0; j < blockSize; ++j)
                dest[j] = (int) ((juce::uint32) src[j] << shift);
        }

        // readSamples takes a count above 0 as the sign that a frame arrived.
        samplesInReservoir = blockSize;
    }

    // libFLAC is a C library and passes back the pointer given at init, which must therefore be
    // this very type.
    static CalvetReader& self (void* clientData) { return *static_cast<CalvetReader*> (clientData); }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* clientData)
    {
        auto& input = *self (clientData).input;
        // libFLAC asks in size_t but the JUCE stream reads an int count, so a larger request is
        // cut; a short read is allowed.
        const auto wanted = (int) juce::jmin (*bytes, (size_t) std::numeric_limits<int>::max());
        *bytes = (size_t) juce::jmax (0, input.read (buffer, wanted));
        if (*bytes > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

        // No byte came: libFLAC would ask again for as long as it is told to go on. A read
        // that failed ends the decode; anything else is the end of the stream.
        return calvet::hasReadFailed (input) ? FLAC__STREAM_DECODER_READ_STATUS_ABORT
                                             : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    // Serves both seeks to a sample and the rewind that a decoder reset makes.
    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData)
    {
        return self (clientData).input->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                          : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData)
    {
        *offset = (FLAC__uint64) self (clientData).input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData)
    {
        *length = (FLAC__uint64) self (clientData).input->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* clientData)
    {
        return self (clientData).input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* clientData)
    {
        self (clientData).useBlock (frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            self (clientData).useStreamInfo (metadata->data.stream_info);
    }

    // libFLAC refuses to initialise without an error callback, so an empty one has to be there.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    // One vector per channel, holding left-justified samples of the block decoded last.
    std::vector<std::vector<int>> reservoir;
    // The file position readSamples assigns to the first sample in the reservoir. useBlock does
    // not take it from the frame, so it has to be set before a decode call.
    juce::int64 reservoirStart = 0;
    int samplesInReservoir = 0;
    // scanning turns useBlock from storing samples to counting them.
    bool ok = false, scanning = false;

    JUCE_DECLARE_NON_COPYABLE (CalvetReader)
};

//==============================================================================
class CalvetWriter : public juce::AudioFormatWriter
{
public:
    CalvetWriter (juce::OutputStream* out, double rate, unsigned int channels, unsigned int bits, int qualityOptionIndex)
        : juce::AudioFormatWriter (out, calvetFormatName, rate, channels, juce::jmin (24u, bits))
    {
        encoder = FLAC__stream_encoder_new();
        if (encoder == nullptr)
            return;

        if (qualityOptionIndex > 0)
            FLAC__stream_encoder_set_compression_level (encoder, (unsigned) juce::jmin (8, qualityOptionIndex));

        // These come after the compression level because setting a level also sets both mid/side
        // options; here the channel count decides, as mid/side coding works on a stereo pair.
        FLAC__stream_encoder_set_do_mid_side_stereo (encoder, numChannels == 2);
        FLAC__stream_encoder_set_loose_mid_side_stereo (encoder, numChannels == 2);
        FLAC__stream_encoder_set_channels (encoder, numChannels);
        FLAC__stream_encoder_set_bits_per_sample (encoder, bitsPerSample);
        FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) sampleRate);
        // With 0 the encoder picks a block size to suit its other settings.
        FLAC__stream_encoder_set_blocksize (encoder, 0);

        // Init already sends the marker and the first metadata through writeCallback, so the
        // output must be usable by now. With no seek callback the encoder cannot go back to its
        // header itself; metadataCallback does that at the end.
        ok = FLAC__stream_encoder_init_stream (encoder, writeCallback, nullptr, tellCallback, metadataCallback, this)
             == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    }

    ~CalvetWriter() override
    {
        if (ok)
        {
            // Encodes the samples still held back, then calls metadataCallback with the final
            // counts. Both use output, so this has to come before the base class deletes the
            // stream.
            FLAC__stream_encoder_finish (encoder);
            output->flush();
        }
        else
        {
            // The caller still owns a stream that never got a writer.
            output = nullptr;
        }

        if (encoder != nullptr)
            FLAC__stream_encoder_delete (encoder);
    }

    bool isOk() const noexcept { return ok; }

    bool write (const int** samples, int numSamples) override
    {
        if (! ok)
            return false;

        // JUCE hands over left-justified samples and the encoder expects right-justified ones: at
        // 16 bits 0x12345678 is shifted by 16 to 0x1234, and the lower bits are dropped.
        const int shift = 32 - (int) bitsPerSample;
        if (shift <= 0)
            return FLAC__stream_encoder_process (encoder, (const FLAC__int32**) samples, (unsigned) numSamples) != 0;

        // Sized before the loop, so the pointers collected in channels stay valid until the
        // encoder has used them.
        scratch.resize ((size_t) numChannels);
        const FLAC__int32* channels[8] = {};

        for (int i = 0; i < (int) numChannels && i < 8; ++i)
        {
            // A missing channel refuses the whole block before any of it is encoded, so the
            // channels cannot drift apart.
            if (samples[i] == nullptr)
                return false;

            auto& block = scratch[(size_t) i];
            block.resize ((size_t) numSamples);
            auto* dest = block.data();
            for (int j = 0; j < numSamples; ++j)
                dest[j] = samples[i][j] >> shift;
            channels[i] = dest;
        }

        return FLAC__stream_encoder_process (encoder, channels, (unsigned) numSamples) != 0;
    }

private:
    /** Rewrites the STREAMINFO block with the final counts. The block sits right after
        the "fLaC" marker; a stream that cannot move back keeps the encoder's first one
        rather than getting a copy appended after the audio. */
    void writeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
    {
        if (! output->setPosition (4))
            return;

        // A 4-byte block header followed by the 34 bytes of STREAMINFO, whose length fills the
        // header's last three bytes. It starts zeroed because put only ever sets bits.
        juce::uint8 block[38] = {};
        block[0] = 0x00; // not the last block, type STREAMINFO
        block[1] = 0x00;
        block[2] = 0x00;
        block[3] = 34;

        int bitPosition = 32;
        // Appends the low bits of value, highest first, as the fields do not end on byte
        // boundaries. For stereo, channels - 1 is 1 in 3 bits from position 132: only the bit at
        // 134 is set, which is 0x02 in byte 16.
        auto put = [&block, &bitPosition] (juce::uint64 value, int bits)
        {
            for (int b = bits; --b >= 0;)
            {
                if ((value >> b) & 1)
                    block[bitPosition >> 3] |= (juce::uint8) (0x80 >> (bitPosition & 7));
                ++bitPosition;
            }
        };

        put (info.min_blocksize, 16);
        put (info.max_blocksize, 16);
        put (info.min_framesize, 24);
        put (info.max_framesize, 24);
        put (info.sample_rate, 20);
        put (info.channels - 1, 3);
        put (info.bits_per_sample - 1, 5);
        // Needs the 64-bit parameter of put, since the count is 36 bits wide.
        put (info.total_samples, 36);
        // The fields above take 144 bits, or 18 bytes, after the 4-byte header, so the checksum
        // begins at byte 22.
        std::memcpy (block + 22, info.md5sum, 16);

        output->write (block, sizeof (block));
        output->flush();
    }

    static CalvetWriter& self (void* clientData) { return *static_cast<CalvetWriter*> (clientData); }

    static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                         uint32_t, uint32_t, void* clientData)
    {
        return self (clientData).output->write (buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    static FLAC__StreamEncoderTellStatus tellCallback (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* clientData)
    {
        *offset = (FLAC__uint64) self (clientData).output->getPosition();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    // Called while the encoder finishes, after the last audio has gone out, so moving the output
    // position back disturbs no later frame.
    static void metadataCallback (const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* clientData)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            self (clientData).writeStreamInfo (metadata->data.stream_info);
    }

    FLAC__StreamEncoder* encoder = nullptr;
    // Kept between calls so that blocks of similar size reuse the memory.
    std::vector<std::vector<FLAC__int32>> scratch;
    bool ok = false;

    JUCE_DECLARE_NON_COPYABLE (CalvetWriter)
};
} // namespace

//==============================================================================
CalvetAudioFormat::CalvetAudioFormat() : juce::AudioFormat (calvetFormatName, ".calvetx") {}
CalvetAudioFormat::~CalvetAudioFormat() = default;

// A list for callers to choose from; createWriterFor does not check against it and leaves the rate
// to the encoder's init.
juce::Array<int> CalvetAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

// createWriterFor tests for the same two depths, so a change here needs one there.
juce::Array<int> CalvetAudioFormat::getPossibleBitDepths()
{
    return { 16, 24 };
}

juce::StringArray CalvetAudioFormat::getQualityOptions()
{
    return { "0 (Fastest)", "1", "2", "3", "4", "5 (Default)", "6", "7", "8 (Highest quality)" };
}

juce::AudioFormatReader* CalvetAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return calvet::openReader<CalvetReader> (sourceStream, deleteStreamIfOpeningFails);
}

juce::AudioFormatWriter* CalvetAudioFormat::createWriterFor (juce::OutputStream* out, double rate, unsigned int channels,
                                                             int bitsPerSample, const juce::StringPairArray&, int qualityOptionIndex)
{
    // Refused before a writer exists, so out is untouched and still the caller's. Eight is the
    // most channels FLAC can hold.
    if (out == nullptr || (bitsPerSample != 16 && bitsPerSample != 24) || channels == 0 || channels > 8)
        return nullptr;

    auto writer = std::make_unique<CalvetWriter> (out, rate, channels, (unsigned) bitsPerSample, qualityOptionIndex);
    if (writer->isOk())
        return writer.release();

    // The failed writer is destroyed on return, and its destructor lets go of out without deleting
    // it.
    return nullptr;
}
