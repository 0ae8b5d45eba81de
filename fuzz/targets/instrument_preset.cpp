// A multi-sample instrument preset (".multipreset") naming a folder of zone samples.
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** An instrument folder that the seed presets name, so inputs reach the zone loading. */
juce::File makeInstrumentsFolder (VardexAudioProcessor& processor)
{
    const auto instruments = processor.getPluginState().getDataFolder().getChildFile ("Expansions")
                                 .getChildFile ("Factory").getChildFile ("Multisamples").getChildFile ("instruments");
    const auto keys = instruments.getChildFile ("Seed Keys");
    // An existing folder is kept as it is, so a change to the zones below shows only after the old
    // folder is removed.
    if (! keys.isDirectory())
    {
        keys.createDirectory();
        juce::WavAudioFormat wav;
        for (int zone = 1; zone <= 2; ++zone)
        {
            // The zone files hold WAV data under the .calvet extension.
            auto stream = keys.getChildFile (juce::String (zone) + ".calvet").createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
            if (writer == nullptr)
                continue;
            // The writer owns the stream from here on. Releasing earlier would leak it when no
            // writer could be made.
            stream.release();
            juce::AudioBuffer<float> buffer (1, 200 * zone);
            // A sawtooth of 50 samples from -0.5 to 0.48; zone 1 has 200 samples, zone 2 has 400.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, (float) ((i % 50) - 25) / 50.0f);
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
    }
    return instruments;
}
}

VARDEX_FUZZ_TARGET (instrument_preset)
{
    auto& processor = vardexfuzz::sharedProcessor();
    // Static, so the folder is made once per process, before the first preset loads.
    static const auto instruments = makeInstrumentsFolder (processor);
    const auto file = vardexfuzz::writeInputFile ("Fuzzed.multipreset", data, size);

    auto& source = processor.getSampleSource();
    processor.loadInstrumentPreset (file, false);
    // The zones are read below, so pending loads must have finished first.
    FUZZ_CHECK (source.waitForLoads (10000));

    // Whatever the preset names, zones come only from inside the instruments folder.
    for (auto* zone : source.zones)
        if (zone != nullptr && zone->path.isNotEmpty())
            FUZZ_CHECK (juce::File (zone->path).isAChildOf (instruments));

    vardexfuzz::checkRendersFiniteAudio (processor);
    // The processor is shared between inputs; clearing keeps these zones out of the next run.
    source.clear();
}
