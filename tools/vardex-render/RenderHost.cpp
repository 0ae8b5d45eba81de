/*
 * Turns command-line options into one offline render. parseArguments fills and checks an Options
 * value; runHost relies on those checks, since it divides by the block size and sizes its buffer
 * from the length without testing them again. Inside runHost the order carries meaning: saved
 * state, then preset, then single parameters, so that a --param value is laid over the restored
 * patch, and only then the audio, the state blob, the WAV file and the JSON figures. Both
 * functions report failure through the shared error string, and runHost returns 2 for it.
 */
#include "RenderHost.h"
#include "tools/host/PluginHost.h"
#include "tools/common/MidiFileEvents.h"
#include "tools/common/OutputFile.h"
#include "content/BoundedChunkInputStream.h"
#include "core/FileInput.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include <ctime>
#include <cmath>
#include <iostream>
#include <cstring>
#include "tools/host/AudioThreadMonitor.h"

namespace vardexrender
{

// The limits in this text are written out a second time in parseArguments, so a change to one
// needs the same change in the other.
const char* const usage =
R"(usage: vardex-render [options]
Loads a built plug-in as a DAW does and renders audio through it.
  --plugin PATH        the plug-in (VST3 bundle or VST2-format .so; default: the built VST3)
  --out FILE.wav       write the rendered audio (32-bit float WAV)
  --seconds S          length rendered (default 2, at most 3600)
  --sample-rate R      8000..384000 (default 48000)
  --block N            samples a block, 1..16384 (default 512)
  --notes N,N,...      MIDI notes held from the start to three quarters of the length
  --midi FILE.mid      play a MIDI file instead of --notes
  --param KEY=VALUE    set a parameter (string ID, host name or host index; VALUE in its
                       own units) before rendering; may be repeated
  --preset FILE        load a preset file first
  --state-in FILE      restore a saved state blob first
  --state-out FILE     save the state blob after rendering
  --list-params        print every parameter: index, ID, name, default text
  --input-impulse      feed a unit impulse into the input (for effect plug-ins)
  --json               print figures as JSON: levels, CPU time, blockMs (median, p99
                       and max thread CPU milliseconds of the processBlock calls) and
                       audioThreadAllocations (heap allocations inside processBlock)
  --warmup S           leave the first S seconds out of blockMs and the allocations
  --help               print this text
)";

// Refuses empty text and characters that no decimal number uses, which also keeps out words such
// as "nan" and "inf"; the caller checks the range.
static bool parseNumber (const juce::String& text, double& value)
{
    auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    value = t.getDoubleValue();
    return std::isfinite (value);
}

// Walks the list once and stops at the first error. A repeated single-value option replaces the
// earlier one, while --notes and --param add to their lists; options not given keep the values
// that o came in with.
bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
   #ifdef VARDEX_DEFAULT_PLUGIN
    // Set before the loop, so that --plugin replaces it.
    o.pluginPath = VARDEX_DEFAULT_PLUGIN;
   #endif

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Moves i onto the value, so the loop's own step then passes it: "--block" at index 3
        // takes index 4, and parsing goes on at 5.
        auto next = [&] (juce::String& v) -> bool
        {
            if (i + 1 >= args.size()) { error = "missing value after " + a; return false; }
            v = args[++i];
            return true;
        };
        juce::String v;
        double number = 0;
        // Relative paths start at the working directory; an absolute path is kept as it is.
        auto file = [] (const juce::String& p) { return juce::File::getCurrentWorkingDirectory().getChildFile (p); };

        if (a == "--plugin") { if (! next (v)) return false; o.pluginPath = file (v).getFullPathName(); }
        else if (a == "--out") { if (! next (v)) return false; o.outFile = file (v); }
        else if (a == "--midi") { if (! next (v)) return false; o.midiFile = file (v); }
        else if (a == "--preset") { if (! next (v)) return false; o.presetFile = file (v); }
        else if (a == "--state-in") { if (! next (v)) return false; o.stateIn = file (v); }
        else if (a == "--state-out") { if (! next (v)) return false; o.stateOut = file (v); }
        else if (a == "--seconds")
        {
            if (! next (v)) return false;
            if (! parseNumber (v, number) || number < 0 || number > 3600) { error = "bad --seconds: " + v; return false; }
            o.seconds = number;
        }
        else if (a == "--sample-rate")
        {
            if (! next (v)) return false;
            if (! parseNumber (v, number) || number < 8000 || number > 384000) { error = "bad --sample-rate: " + v; return false; }
            o.sampleRate = number;
        }
        else if (a == "--block")
        {
            if (! next (v)) return false;
            // The floor test keeps fractions out before the cast: 512 passes, 512.5 is an error.
            if (! parseNumber (v, number) || number < 1 || number > 16384 || number != std::floor (number)) { error = "bad --block: " + v; return false; }
            o.blockSize = (int) number;
        }
        else if (a == "--notes")
        {
            if (! next (v)) return false;
            // "60,64,67" gives three notes. An empty item, as in "60,,64", fails in parseNumber
            // and ends the parse.
            for (auto& item : juce::StringArray::fromTokens (v, ",", ""))
            {
                if (! parseNumber (item, number) || number < 0 || number > 127 || number != std::floor (number))
                {
                    error = "bad note in --notes: " + item;
                    return false;
                }
                o.notes.add ((int) number);
            }
        }
        else if (a == "--param")
        {
            if (! next (v)) return false;
            // Only the key must hold something; the value may be empty, and is left for the
            // plug-in to interpret when it is set.
            if (! v.containsChar ('=') || v.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            {
                error = "bad --param (KEY=VALUE expected): " + v;
                return false;
            }
            o.params.add (v);
        }
        else if (a == "--warmup")
        {
            if (! next (v)) return false;
            if (! parseNumber (v, number) || number < 0 || number > 3600) { error = "bad --warmup: " + v; return false; }
            o.warmup = number;
        }
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--input-impulse") o.inputImpulse = true;
        else if (a == "--json") o.json = true;
        else
        {
            error = "unknown argument: " + a;
            return false;
        }
    }

    if (o.pluginPath.isEmpty())
    {
        error = "no plug-in given (--plugin PATH)";
        return false;
    }
    // Checked after the loop because the two options can come in either order. Equal values fail
    // too: a warm-up of 2 in a 2 second render leaves no block to measure.
    if (o.warmup > 0.0 && o.warmup >= o.seconds)
    {
        error = "bad --warmup: " + juce::String (o.warmup) + " leaves nothing of --seconds " + juce::String (o.seconds);
        return false;
    }
    return true;
}

namespace
{

/** Host parameters with the string IDs that the plug-in's state names them by. */
struct ParameterMap
{
    juce::StringArray ids;
    // How many parameters are listed and searched by ID or name; the host's own list can be
    // longer.
    int count = 0;

    // With IDs available the count is the shorter of the two lists, so an index below it is valid
    // in both: 130 host parameters and 128 IDs give 128.
    void build (juce::AudioPluginInstance& plugin)
    {
        count = plugin.getParameters().size();
        if (vardexhost::readParameterIds (plugin, ids))
            count = juce::jmin (count, ids.size());
    }

    // Tries the ID, then the exact name, then the host index, so a parameter whose ID or name is
    // "12" wins over the one at index 12. The plug-in owns the result, which is null when nothing
    // matches.
    juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& key) const
    {
        auto& params = plugin.getParameters();
        const int index = ids.indexOf (key);
        if (index >= 0 && index < count)
            return params[index];

        for (int i = 0; i < count; ++i)
            if (params[i]->getName (1024) == key)
                return params[i];

        if (key.containsOnly ("0123456789") && key.isNotEmpty())
        {
            const int hostIndex = key.getIntValue();
            // Tested against the whole host list and not count, so parameters beyond the last ID
            // can still be reached by number.
            if (hostIndex >= 0 && hostIndex < params.size())
                return params[hostIndex];
        }
        return nullptr;
    }
};

/** A state or MIDI file: only a regular file, and never more than a document may hold. */
bool readFile (const juce::File& f, juce::MemoryBlock& data, juce::String& error)
{
    juce::String reason;
    if (! calvet::readFileBytes (f, calvet::inputlimits::maxDocumentFileBytes, data, &reason))
    {
        error = "cannot read " + f.getFullPathName() + " (" + reason + ")";
        return false;
    }
    return true;
}

// CPU time used by all threads of the process, not elapsed time. Only the difference between two
// readings is of use.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

} // namespace

// Needs JUCE initialised and must run on the message thread, because it runs the dispatch loop
// itself after a restore.
int runHost (const Options& o, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const juce::File pluginFile (o.pluginPath);
    // Tests for existence rather than for a regular file, because a VST3 bundle is a directory.
    if (! pluginFile.exists())
    {
        error = "plug-in not found: " + o.pluginPath;
        return 2;
    }

    auto plugin = vardexhost::loadPlugin (formats, o.pluginPath, o.sampleRate, o.blockSize, error);
    if (plugin == nullptr)
        return 2;
    plugin->setRateAndBufferSizeDetails (o.sampleRate, o.blockSize);
    // Set ahead of prepareToPlay, so the plug-in can already tell there that it runs offline.
    plugin->setNonRealtime (true);
    // Activated for offline processing before any state arrives, as a DAW's bounce does: the
    // plug-in then finishes a restored patch's wavetable and sample loads inside the restore,
    // so the first rendered block already plays them.
    plugin->prepareToPlay (o.sampleRate, o.blockSize);

    // A default-constructed File stands for an option that was not given, here and in the tests
    // below.
    if (o.stateIn != juce::File())
    {
        juce::MemoryBlock data;
        if (! readFile (o.stateIn, data, error))
            return 2;
        vardexhost::setPluginStateBlob (*plugin, data);
    }

    if (o.presetFile != juce::File())
    {
        // Read and parsed as the plug-in reads presets, with the same limits.
        juce::String reason;
        auto xml = calvet::parseXmlFile (o.presetFile, calvet::inputlimits::maxDocumentFileBytes, &reason);
        if (xml == nullptr)
        {
            error = "cannot parse preset " + o.presetFile.getFullPathName() + " (" + reason + ")";
            return 2;
        }
        juce::MemoryBlock data;
        // Wraps the XML in JUCE's binary state form, so a preset goes in by the same call as a
        // saved blob.
        juce::AudioProcessor::copyXmlToBinary (*xml, data);
        vardexhost::setPluginStateBlob (*plugin, data);
    }

    // Serve the messages the restore posted (listeners that run on the message thread).
    if (o.stateIn != juce::File() || o.presetFile != juce::File())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ParameterMap map;
    map.build (*plugin);

    for (auto& assignment : o.params)
    {
        // Splits at the first equals sign only: "a=b=c" sets key "a" to the text "b=c".
        const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* param = map.find (*plugin, key);
        if (param == nullptr)
        {
            error = "unknown parameter: " + key;
            return 2;
        }
        // The plug-in converts the text from its own units to the 0..1 range; a result outside it
        // is clamped, so 1.2 is set as 1.0.
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param->getValueForText (valueText)));
    }

    if (o.listParams)
    {
        auto& params = plugin->getParameters();
        // A VST2 plug-in can only show the text of its current value, which on an
        // instance whose parameters were not set is the default.
        const bool currentTextOnly = plugin->getPluginDescription().pluginFormatName == "VST";
        for (int i = 0; i < map.count; ++i)
        {
            auto* p = params[i];
            // StringArray gives an empty string for an index it does not hold, so a missing ID
            // leaves its column blank and the others in place.
            std::cout << i << '\t' << map.ids[i] << '\t' << p->getName (1024) << '\t'
                      << (currentTextOnly ? p->getCurrentValueAsText() : p->getText (p->getDefaultValue(), 1024)) << '\n';
        }
        std::cout.flush();
    }

    // --list-params alone prints and renders nothing; adding --out or --json brings the render
    // back.
    const bool rendering = o.outFile != juce::File() || o.json || ! o.listParams;
    // The longest render that parseArguments lets through, 3600 s at 384000 Hz, is 1,382,400,000
    // samples, which still fits the int casts below. Raising either limit needs a new look at
    // them.
    const auto totalSamples = (juce::int64) std::llround (o.seconds * o.sampleRate);
    // Holds at least one sample even when nothing is rendered.
    juce::AudioBuffer<float> output (2, (int) juce::jmax ((juce::int64) 1, rendering ? totalSamples : 1));
    output.clear();
    int nonFinite = 0;
    double cpuSeconds = 0.0;
    // At least as many as the process calls to come: 96000 samples in blocks of 512 give 187 + 1 =
    // 188, the last one partial.
    vardexhost::audiothread::WatchedProcess watched ((size_t) (totalSamples / o.blockSize + 1));
    watched.setWarmup (o.warmup);
    vardexhost::audiothread::reset();

    if (rendering)
    {
        juce::MidiMessageSequence sequence;
        if (! vardextools::addNotesToPlay (o.midiFile, o.notes, o.sampleRate, totalSamples, sequence, error))
            return 2;

        // Prepared again after the state and parameters are in, so the plug-in can set itself up
        // with the values it will render.
        plugin->prepareToPlay (o.sampleRate, o.blockSize);
        juce::AudioBuffer<float> block (2, o.blockSize);
        juce::MidiBuffer midi;
        int nextEvent = 0;

        watched.start (o.sampleRate);
        // Spans the whole loop, with the copying and any worker threads.
        const double cpuStart = processCpuSeconds();
        for (juce::int64 pos = 0; pos < totalSamples; pos += o.blockSize)
        {
            // The last block may be short: with 96000 samples and blocks of 512 it starts at 95744
            // and holds 256.
            const int n = (int) juce::jmin ((juce::int64) o.blockSize, totalSamples - pos);
            // The last argument lets the buffer shrink within the memory it already has.
            block.setSize (2, n, false, false, true);
            // The plug-in writes its output into this same buffer, so without clearing, one
            // block's output would be the next one's input.
            block.clear();
            if (o.inputImpulse && pos == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 0, 1.0f);
            }
            midi.clear();
            // nextEvent carries over from block to block, which relies on the sequence being in
            // time order.
            while (nextEvent < sequence.getNumEvents())
            {
                auto& m = sequence.getEventPointer (nextEvent)->message;
                // Time stamps count samples from the start of the render. With blocks of 512, an
                // event at 600 waits out the first block and lands at offset 88 in the second.
                const auto t = (juce::int64) m.getTimeStamp();
                if (t >= pos + n)
                    break;
                // An event stamped earlier than this block goes to its first sample instead of a
                // negative offset.
                midi.addEvent (m, (int) juce::jmax ((juce::int64) 0, t - pos));
                ++nextEvent;
            }
            // What a real-time audio thread would see of this call: its CPU time and
            // every heap allocation made inside it.
            watched.process (*plugin, block, midi);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, (int) pos, block, ch, 0, n);
        }
        // Read before releaseResources, so that the teardown is not counted.
        cpuSeconds = processCpuSeconds() - cpuStart;
        plugin->releaseResources();

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = output.getWritePointer (ch);
            // One NaN or infinity would spoil the peak and RMS figures, so each is counted, over
            // both channels together, and replaced with silence before anything reads the buffer.
            for (juce::int64 i = 0; i < totalSamples; ++i)
                if (! std::isfinite (d[i]))
                {
                    ++nonFinite;
                    d[i] = 0.0f;
                }
        }
    }

    // Saved after any render, so the blob holds the state the plug-in ended with; without a render
    // it holds the restored and adjusted state.
    if (o.stateOut != juce::File())
    {
        if (! vardextools::writeOutputBytes (o.stateOut, vardexhost::getPluginStateBlob (*plugin), error))
            return 2;
    }

    if (o.outFile != juce::File() && rendering)
    {
        const auto written = vardextools::writeOutputFile (o.outFile, [&] (const juce::File& file)
        {
            juce::WavAudioFormat wav;
            {
                // The writer must be destroyed at the end of this scope, because that closes the
                // file which is read back below.
                std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
                std::unique_ptr<juce::AudioFormatWriter> writer;
                if (stream != nullptr)
                    writer.reset (wav.createWriterFor (stream.get(), o.sampleRate, 2, 32, {}, 0));
                // Covers both a file that did not open and a format the writer refused; in the
                // second case the unique_ptr still owns the stream and frees it.
                if (writer == nullptr)
                    return false;
                // The writer now owns the stream and deletes it, so ownership is given up only
                // once the writer exists.
                stream.release();
                if (! writer->writeFromAudioSampleBuffer (output, 0, (int) totalSamples))
                    return false;
            }
            // The writer completes the header as it closes, where a failure goes unreported:
            // the file counts as written when it reads back at its full length.
            auto readBack = calvet::openRegularFile (file);
            if (readBack == nullptr)
                return false;
            // The raw pointer is kept to ask about read errors later. The reader owns the stream,
            // and a failed createReaderFor deletes it, so check must be tested for null before the
            // pointer is used.
            auto* stream = new calvet::BoundedChunkInputStream (std::move (readBack));
            std::unique_ptr<juce::AudioFormatReader> check (wav.createReaderFor (stream, true));
            return check != nullptr && ! stream->hasReadFailed() && check->lengthInSamples == totalSamples
                   && check->numChannels == 2;
        }, error);
        if (! written)
            return 2;
    }

    if (o.json)
    {
        const int n = (int) totalSamples;
        // A zero-length render reports 0 here and does not measure the buffer's one spare sample.
        auto peak = [&] (int ch) { return n > 0 ? output.getMagnitude (ch, 0, n) : 0.0f; };
        auto rms = [&] (int ch) { return n > 0 ? output.getRMSLevel (ch, 0, n) : 0.0f; };
        // Reference counted: the juce::var made for printing takes it over and frees it.
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("plugin", plugin->getName());
        obj->setProperty ("parameters", map.count);
        obj->setProperty ("seconds", o.seconds);
        obj->setProperty ("sampleRate", o.sampleRate);
        obj->setProperty ("blockSize", o.blockSize);
        obj->setProperty ("peakLeft", peak (0));
        obj->setProperty ("peakRight", peak (1));
        obj->setProperty ("rmsLeft", rms (0));
        obj->setProperty ("rmsRight", rms (1));
        obj->setProperty ("nonFinite", nonFinite);
        obj->setProperty ("cpuSeconds", cpuSeconds);
        // Seconds of audio per second of CPU time: 2 s rendered in 0.5 s gives 4. It is 0 when no
        // CPU time was measured.
        obj->setProperty ("realTimeFactor", cpuSeconds > 0 ? o.seconds / cpuSeconds : 0.0);
        watched.addFigures (*obj);
        std::cout << juce::JSON::toString (juce::var (obj), true) << std::endl;
    }

    return 0;
}

} // namespace vardexrender
