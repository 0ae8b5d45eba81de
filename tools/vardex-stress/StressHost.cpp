#include "StressHost.h"
#include <juce_gui_extra/juce_gui_extra.h>
#include "tools/host/PluginHost.h"
#include "tools/common/MidiFileEvents.h"
#include "core/FileInput.h"
#include "core/InputLimits.h"
#include "core/XmlText.h"
#include "tools/host/AudioThreadMonitor.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <malloc.h>

namespace vardexstress
{

const char* const usage =
R"(usage: vardex-stress --scenario NAME [options]
Loads a built plug-in as a DAW does and drives it the way hosts do at their worst.
Scenarios:
  parameters        automation from the audio thread and the message thread while notes play
  state-load        host restores and program loads on the message thread while processing
  blocks-and-rates  every block size 1..16384 at 22.05..192 kHz, rates changing between blocks
  silence           silence after the notes; its last second must be exact zeros
  editor            the editor opened, resized and closed while the audio thread plays;
                    fails when opening, resizing or closing it held a lock the audio thread
                    takes for longer than a block (in the holder's CPU time)
  editor-view       each patch of --states in name order (else the plug-in's own) restored
                    and saved, the editor opened in a window and closed, the patch saved
                    again; fails when the two saved states differ in more than the window's
                    size, and names the patch and what changed
  realtime          each patch of --states in name order (else the plug-in's own) played
                    for --seconds of audio with a held chord or --midi, 48 kHz, 256-sample
                    blocks; fails on any heap allocation inside processBlock or a lock wait
                    there over 20 ms, and names its stack
Options:
  --plugin PATH           the plug-in (default: the built VST3)
  --seconds S             how long the scenario runs (realtime: audio a patch; default 2)
  --seed N                random seed (default 1)
  --states FOLDER         state blobs and preset files to restore
  --editor-openings N     editor: open and close exactly N times and check the heap
  --midi FILE.mid         realtime: play this file from the start of each patch
  --automate I,J-K,...    realtime: set these host parameters (indices) every block
  --editor-open           realtime: keep the editor open in a window while playing,
                          the blocks paced in real time
  --warmup S              leave the first S seconds of each run out of blockMs and
                          audioThreadAllocations
  --help                  print this text
Prints one JSON line: the figures (blockMs: median, p99 and max thread CPU milliseconds of
the processBlock calls; audioThreadAllocations; audioThreadLongestLockWaitMs with its stack
and what held the lock; lockHolds: by what the host was doing, how long its threads held
the locks the audio thread takes) and every failure. Exit status 0 when the scenario held,
1 when it did not, 2 when it could not run.
)";

namespace
{
/** "3,5,10-12": host parameter indices; false for anything else. */
bool parseIndexList (const juce::String& text, juce::Array<int>& out)
{
    for (auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto first = item.upToFirstOccurrenceOf ("-", false, false).trim();
        const auto last = item.containsChar ('-') ? item.fromFirstOccurrenceOf ("-", false, false).trim() : first;
        if (first.isEmpty() || last.isEmpty() || ! first.containsOnly ("0123456789") || ! last.containsOnly ("0123456789")
            || first.length() > 5 || last.length() > 5)
            return false;
        const int a = first.getIntValue(), b = last.getIntValue();
        if (b < a)
            return false;
        for (int i = a; i <= b; ++i)
            out.addIfNotAlreadyThere (i);
    }
    return ! out.isEmpty();
}
} // namespace

bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
   #ifdef VARDEX_DEFAULT_PLUGIN
    o.pluginPath = VARDEX_DEFAULT_PLUGIN;
   #endif
    static const juce::StringArray scenarios { "parameters", "state-load", "blocks-and-rates", "silence", "editor",
                                               "editor-view", "realtime" };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "--editor-open")
        {
            o.editorOpen = true;
            continue;
        }
        static const juce::StringArray withValue { "--plugin", "--scenario", "--states", "--seconds", "--editor-openings",
                                                   "--seed", "--warmup", "--midi", "--automate" };
        if (! withValue.contains (a))
        {
            error = "unknown argument: " + a;
            return false;
        }
        if (i + 1 >= args.size())
        {
            error = "missing value after " + a;
            return false;
        }
        const auto v = args[++i];
        auto file = [] (const juce::String& p) { return juce::File::getCurrentWorkingDirectory().getChildFile (p); };

        if (a == "--plugin") o.pluginPath = file (v).getFullPathName();
        else if (a == "--scenario") o.scenario = v;
        else if (a == "--states") o.statesFolder = file (v);
        else if (a == "--midi") o.midiFile = file (v);
        else if (a == "--seconds" || a == "--warmup")
        {
            const auto value = v.getDoubleValue();
            const bool isSeconds = a == "--seconds";
            if (! v.containsOnly ("0123456789.") || v.isEmpty() || (isSeconds ? value <= 0.0 : value < 0.0) || value > 3600.0)
            {
                error = "bad " + a + ": " + v;
                return false;
            }
            (isSeconds ? o.seconds : o.warmup) = value;
        }
        else if (a == "--editor-openings")
        {
            o.editorOpenings = v.getIntValue();
            if (! v.containsOnly ("0123456789") || v.isEmpty() || v.length() > 6 || o.editorOpenings < 1)
            {
                error = "bad --editor-openings: " + v;
                return false;
            }
        }
        else if (a == "--automate")
        {
            if (! parseIndexList (v, o.automated))
            {
                error = "bad --automate (host parameter indices such as 0,4,10-20): " + v;
                return false;
            }
        }
        else // --seed
        {
            if (! v.containsOnly ("0123456789") || v.isEmpty()) { error = "bad --seed: " + v; return false; }
            o.seed = v.getLargeIntValue();
        }
    }

    if (! scenarios.contains (o.scenario))
    {
        error = "--scenario must be one of: " + scenarios.joinIntoString (", ");
        return false;
    }
    if (o.pluginPath.isEmpty())
    {
        error = "no plug-in given (--plugin PATH)";
        return false;
    }
    if (o.scenario != "realtime" && (o.editorOpen || o.midiFile != juce::File() || ! o.automated.isEmpty()))
    {
        error = "--midi, --automate and --editor-open belong to the realtime scenario";
        return false;
    }
    if (o.warmup > 0.0 && o.warmup >= o.seconds)
    {
        error = "bad --warmup: " + juce::String (o.warmup) + " leaves nothing of --seconds " + juce::String (o.seconds);
        return false;
    }
    if (o.midiFile != juce::File() && ! o.midiFile.existsAsFile())
    {
        error = "bad --midi: no such file " + o.midiFile.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
std::atomic<int> xErrors { 0 };

/** What an application's X error handler does: a window manager's atom missing on a
    bare X server, or a request about a window already gone, is no reason to quit. */
int countXError (void*, void*)
{
    ++xErrors;
    return 0;
}
} // namespace

void prepareXlibAsAHost()
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL); // never closed
    if (xlib == nullptr)
        return;
    using InitThreads = int (*)();
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto initThreads = reinterpret_cast<InitThreads> (dlsym (xlib, "XInitThreads")))
        initThreads();
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
        setErrorHandler (countXError);
}

namespace
{
/** Far above what the output limiter lets through: a runaway filter, feedback path
    or uninitialised buffer still trips it. */
constexpr float outputBound = 16.0f;

/** -80 dB: a block above it was heard. */
constexpr float audibleLevel = 1.0e-4f;

/** What the audio thread saw; written only with atomics, read after it stopped. */
struct OutputCheck
{
    std::atomic<juce::int64> blocks { 0 }, samples { 0 }, nonFinite { 0 }, overBound { 0 }, audibleBlocks { 0 };
    std::atomic<float> peak { 0.0f };

    void scan (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        float blockPeak = 0.0f;
        juce::int64 bad = 0, over = 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* d = buffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                if (! std::isfinite (d[i])) { ++bad; continue; }
                const float m = std::abs (d[i]);
                blockPeak = juce::jmax (blockPeak, m);
                if (m > outputBound)
                    ++over;
            }
        }
        blocks += 1;
        samples += numSamples;
        if (blockPeak > audibleLevel)
            audibleBlocks += 1;
        nonFinite += bad;
        overBound += over;
        if (blockPeak > peak.load())
            peak = blockPeak;
    }
};

struct Report
{
    juce::StringArray failures;
    juce::DynamicObject::Ptr figures { new juce::DynamicObject() };

    void fail (const juce::String& message) { failures.add (message); }

    void checkOutput (const OutputCheck& check, const juce::String& what)
    {
        if (check.nonFinite > 0)
            fail (what + ": " + juce::String (check.nonFinite.load()) + " non-finite output samples");
        if (check.overBound > 0)
            fail (what + ": " + juce::String (check.overBound.load()) + " output samples above " + juce::String (outputBound));
        if (check.blocks == 0)
            fail (what + ": no block was processed");
    }
};

/** Prints the figures and failures as one JSON line; the exit status the run ends with. */
int printReport (Report& report, const juce::String& scenario)
{
    report.figures->setProperty ("scenario", scenario);
    juce::Array<juce::var> failures;
    for (auto& f : report.failures)
        failures.add (f);
    report.figures->setProperty ("failures", failures);
    std::cout << juce::JSON::toString (juce::var (report.figures.get()), true) << std::endl;
    return report.failures.isEmpty() ? 0 : 1;
}

/** Asks one of the host's threads to stop and waits for it to end. One still running a
    minute later fails the run: the report so far is printed and the process ends there,
    with the thread left as it is. A thread is never killed, which would abort the
    process with no report at all. */
void stopHostThread (juce::Thread& thread, Report& report, const juce::String& scenario)
{
    thread.signalThreadShouldExit();
    if (thread.waitForThreadToExit (60 * 1000))
        return;

    report.fail ("the host's thread \"" + thread.getThreadName() + "\" did not end within a minute of being asked to stop");
    printReport (report, scenario);
    std::_Exit (1);
}

/** processBlock on the host's audio thread, watched after each run's warm-up. */
vardexhost::audiothread::WatchedProcess watched { (size_t) 1 << 20 };

/** What the host's message thread is doing, as the lock holds are counted (AudioThreadMonitor):
    the host's own calls into the plug-in by name, everything else it runs from its message
    loop (the plug-in's timers and posted work, the editor's paints) as the message loop. */
namespace doing
{
using Activity = vardexhost::audiothread::Activity;
constexpr const char* messageLoop = "message loop";
constexpr const char* hostRestore = "host restore";
constexpr const char* programLoad = "program load";
constexpr const char* editorOpening = "editor opening";
constexpr const char* editorResizing = "editor resizing";
constexpr const char* editorClosing = "editor closing";
constexpr const char* editorActivities[] = { editorOpening, editorResizing, editorClosing };
} // namespace doing

juce::String stackText (const juce::StringArray& frames)
{
    return "\n    " + frames.joinIntoString ("\n    ");
}

juce::var stackFigure (const juce::StringArray& frames)
{
    juce::Array<juce::var> stack;
    for (auto& frame : frames)
        stack.add (frame);
    return stack;
}

/** Where the audio thread waited longest for a lock and what the holder was doing then;
    and, by what the host's threads were doing, how long they held the locks it takes
    ("lockHolds": the hold with the most CPU time of the holder's, its elapsed time and
    where it ended, and the longest wait it caused). */
void addLockFigures (juce::DynamicObject& figures)
{
    namespace at = vardexhost::audiothread;
    if (at::longestLockWaitMs() > 0.0)
    {
        figures.setProperty ("audioThreadLongestLockWaitStack", stackFigure (at::longestLockWaitStack()));
        figures.setProperty ("audioThreadLongestLockWaitHeldBy", at::longestLockWaitHolder());
    }
    auto* holds = new juce::DynamicObject();
    for (auto& hold : at::lockHolds())
    {
        auto* h = new juce::DynamicObject();
        h->setProperty ("holds", (juce::int64) hold.holds);
        h->setProperty ("longestCpuMs", hold.longestCpuMs);
        h->setProperty ("longestMs", hold.longestMs);
        h->setProperty ("audioThreadLongestWaitMs", hold.longestWaitMs);
        if (! hold.stack.isEmpty())
            h->setProperty ("stack", stackFigure (hold.stack));
        holds->setProperty (hold.activity, juce::var (h));
    }
    figures.setProperty ("lockHolds", juce::var (holds));
}

//==============================================================================
/** Every parameter a host can set (the plug-in's own and the wrapper's MIDI-controller
    parameters), without the bypass switch: a bypassed synth renders nothing, which
    would hide the rest. */
juce::Array<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    auto* bypass = plugin.getBypassParameter();
    for (auto* p : plugin.getParameters())
        if (p != bypass)
            result.add (p);
    return result;
}

/** Chords that change every quarter second, with pitch bends and pressure between. */
class NotePlayer
{
public:
    explicit NotePlayer (juce::int64 seed) : random (seed) {}

    void fill (juce::MidiBuffer& midi, int numSamples, double rate, bool playing)
    {
        const auto period = (juce::int64) (rate * 0.25);
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            if (position % period != 0)
                continue;
            for (int note : held)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), i);
            held.clearQuick();
            if (! playing)
                continue;
            const int root = 36 + random.nextInt (48);
            for (int interval : { 0, 4, 7, 11 })
            {
                held.add (juce::jmin (127, root + interval));
                midi.addEvent (juce::MidiMessage::noteOn (1, held.getLast(), (juce::uint8) (1 + random.nextInt (127))), i);
            }
            midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), i);
            midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), i);
        }
    }

    void releaseAll (juce::MidiBuffer& midi)
    {
        for (int note : held)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        held.clearQuick();
    }

private:
    juce::Random random;
    juce::int64 position = 0;
    juce::Array<int> held;
};

/** The host's audio thread: processes blocks with notes until told to stop, optionally
    automating random parameters from inside the callback as a DAW's automation does. */
class AudioThread : public juce::Thread
{
public:
    /** automateEvery: blocks between two bursts of automation (0: none). */
    AudioThread (juce::AudioPluginInstance& p, double r, int block, juce::int64 seed, int automateEvery)
        : juce::Thread ("stress audio"), plugin (p), rate (r), blockSize (block),
          random (seed), notes (seed + 1), automationInterval (automateEvery)
    {
        parameters = automatableParameters (plugin);
        buffer.setSize (2, blockSize);
        midi.ensureSize (4096);
    }

    void run() override
    {
        watched.start (rate);
        while (! threadShouldExit())
        {
            buffer.clear();
            midi.clear();
            notes.fill (midi, blockSize, rate, true);
            if (automationInterval > 0 && ++blocksSinceAutomation >= automationInterval && ! parameters.isEmpty())
            {
                blocksSinceAutomation = 0;
                for (int k = 0; k < 8; ++k)
                {
                    parameters.getUnchecked (random.nextInt (parameters.size()))->setValue (random.nextFloat());
                    ++parameterChanges;
                }
            }
            watched.process (plugin, buffer, midi);
            output.scan (buffer, blockSize);
        }
    }

    OutputCheck output;
    std::atomic<juce::int64> parameterChanges { 0 };

private:
    juce::AudioPluginInstance& plugin;
    double rate;
    int blockSize;
    juce::Random random;
    NotePlayer notes;
    int automationInterval, blocksSinceAutomation = 0;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Renders with notes on a single thread (block-size and rate changes); watched when asked. */
void renderWithNotes (juce::AudioPluginInstance& plugin, NotePlayer& notes, double rate, int blockSize,
                      juce::int64 totalSamples, OutputCheck& check, bool watch = true)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    if (watch)
        watched.start (rate);
    for (juce::int64 done = 0; done < totalSamples; done += blockSize)
    {
        buffer.clear();
        midi.clear();
        notes.fill (midi, blockSize, rate, true);
        if (watch)
            watched.process (plugin, buffer, midi);
        else
            plugin.processBlock (buffer, midi);
        check.scan (buffer, blockSize);
    }
}

/** A state saved now loads into a fresh instance, which saves it back unchanged and
    renders finite audio. */
void checkSavedStateLoads (juce::AudioPluginFormatManager& formats, const Options& o,
                           juce::AudioPluginInstance& plugin, Report& report)
{
    const auto saved = vardexhost::getPluginStateBlob (plugin);
    if (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) == nullptr)
    {
        report.fail ("the state saved after the run is not a readable state blob");
        return;
    }

    juce::String error;
    auto fresh = vardexhost::loadPlugin (formats, o.pluginPath, 48000.0, 512, error);
    if (fresh == nullptr)
    {
        report.fail ("cannot load a second instance: " + error);
        return;
    }
    vardexhost::setPluginStateBlob (*fresh, saved);
    if (vardexhost::getPluginStateBlob (*fresh) != saved)
        report.fail ("the state saved after the run changes when loaded and saved again");

    fresh->prepareToPlay (48000.0, 512);
    NotePlayer notes (o.seed);
    OutputCheck check;
    renderWithNotes (*fresh, notes, 48000.0, 512, 48000, check, false);
    fresh->releaseResources();
    report.checkOutput (check, "a fresh instance with the saved state");
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The locks the audio thread takes are known (AudioThreadMonitor) once it has taken them:
    waiting for its first block before the host starts its work counts every hold of them. */
void waitForTheFirstBlock (const AudioThread& audio, Report& report)
{
    for (int waited = 0; audio.output.blocks.load() == 0 && waited < 60000; ++waited)
        pumpMessages (1);
    if (audio.output.blocks.load() == 0)
        report.fail ("the audio thread processed no block within a minute");
}

/** JUCE 7.0.5's X11 embedding (the host's side, not the plug-in's) answers each configure
    event of the embedded plug-in window with a callback to itself that it does not cancel
    when it is deleted, so a host that closes an editor right after a resize can crash in it.
    Detaching the plug-in's window stops new ones; the message loop then delivers those
    already posted while the host's editor is still there. */
void detachEmbeddedWindows (juce::Component& hostEditor)
{
   #if JUCE_LINUX || JUCE_BSD
    for (auto* child : hostEditor.getChildren())
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            embedded->removeClient();
   #endif
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    for (int i = 0; i < 1000 && ! *delivered; ++i)
        pumpMessages (1);
}

//==============================================================================
void runParameters (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    const double rate = 48000.0;
    const int blockSize = 256;
    plugin.prepareToPlay (rate, blockSize);
    auto parameters = automatableParameters (plugin);
    juce::Random random (o.seed);

    AudioThread audio (plugin, rate, blockSize, o.seed, 1);
    audio.startThread();
    juce::int64 messageChanges = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + o.seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // The editor or a control surface: gestures on random parameters.
        for (int k = 0; k < 16 && ! parameters.isEmpty(); ++k)
        {
            auto* p = parameters.getUnchecked (random.nextInt (parameters.size()));
            p->beginChangeGesture();
            p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();
            ++messageChanges;
        }
        pumpMessages (1);
    }
    stopHostThread (audio, report, o.scenario);
    plugin.releaseResources();

    report.checkOutput (audio.output, "parameter automation");
    report.figures->setProperty ("audioThreadParameterChanges", audio.parameterChanges.load());
    report.figures->setProperty ("messageThreadParameterChanges", messageChanges);
    report.figures->setProperty ("parameters", parameters.size());
    report.figures->setProperty ("blocks", audio.output.blocks.load());
    report.figures->setProperty ("peak", audio.output.peak.load());
}

/** The states the load scenarios restore: the plug-in's own (as loaded, and with every
    parameter somewhere else), then the saved blobs and preset files of the states folder. */
/** A file of the states folder as a state blob a host restores: a saved blob as it is, a
    preset file (anything else that parses as XML) in the blob form of its XML. False for a
    file that is neither or cannot be read. */
bool readStateFile (const juce::File& file, juce::MemoryBlock& blob)
{
    juce::MemoryBlock data;
    if (! calvet::readFileBytes (file, calvet::inputlimits::maxDocumentFileBytes, data))
        return false;
    if (data.getSize() >= 8 && std::memcmp (data.getData(), "VC2!", 4) == 0)
    {
        blob = std::move (data);
        return true;
    }
    if (auto xml = calvet::parseXmlText (calvet::textFromBytes (data.getData(), data.getSize())))
    {
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return true;
    }
    return false;
}

juce::Array<juce::MemoryBlock> collectStates (juce::AudioPluginInstance& plugin, const Options& o, juce::Random& random)
{
    juce::Array<juce::MemoryBlock> states;
    states.add (vardexhost::getPluginStateBlob (plugin));

    // A patch with every parameter somewhere else.
    for (auto* p : automatableParameters (plugin))
        p->setValueNotifyingHost (random.nextFloat());
    states.add (vardexhost::getPluginStateBlob (plugin));

    // Saved blobs and preset files (anything else that parses as XML).
    if (o.statesFolder.isDirectory())
        for (auto& file : o.statesFolder.findChildFiles (juce::File::findFiles, true))
        {
            juce::MemoryBlock blob;
            if (readStateFile (file, blob))
                states.add (blob);
        }
    return states;
}

void runStateLoad (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    juce::Random random (o.seed);
    auto states = collectStates (plugin, o, random);

    const double rate = 44100.0;
    const int blockSize = 128;
    plugin.prepareToPlay (rate, blockSize);
    AudioThread audio (plugin, rate, blockSize, o.seed, 0);
    audio.startThread();
    waitForTheFirstBlock (audio, report);

    int loads = 0, saves = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + o.seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto& state = states.getReference (random.nextInt (states.size()));
        if (random.nextBool())
        {
            const doing::Activity restoring (doing::hostRestore);
            vardexhost::setPluginStateBlob (plugin, state); // the host restoring a project
        }
        else
        {
            // A preset chosen in the host's program list.
            const doing::Activity loading (doing::programLoad);
            plugin.setCurrentProgramStateInformation (state.getData(), (int) state.getSize());
        }
        ++loads;
        if (random.nextInt (4) == 0)
        {
            juce::MemoryBlock saved;
            plugin.getStateInformation (saved);
            ++saves;
        }
        pumpMessages (1);
    }
    stopHostThread (audio, report, o.scenario);
    plugin.releaseResources();

    report.checkOutput (audio.output, "state loads while processing");
    report.figures->setProperty ("states", states.size());
    report.figures->setProperty ("stateLoads", loads);
    report.figures->setProperty ("stateSaves", saves);
    report.figures->setProperty ("blocks", audio.output.blocks.load());
    report.figures->setProperty ("peak", audio.output.peak.load());
}

/** A DAW's window around a plug-in editor. */
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Vardex Synth", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setContentNonOwned (&editor, true);
        setResizable (true, false);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** After the host's window was resized: the plug-in took a size of its editor's shape (5:3
    within 666 x 400 .. 2000 x 1200, through checkSizeConstraint) and its view fills the host's
    editor. A plug-in that refuses the host's sizes leaves its view at its old size beside
    the host's empty space. */
void checkViewFillsTheResizedEditor (juce::Component& hostEditor, Report& report)
{
   #if JUCE_LINUX || JUCE_BSD
    const int w = hostEditor.getWidth(), h = hostEditor.getHeight();
    const auto size = juce::String (w) + " x " + juce::String (h);
    if (w < 666 || w > 2000 || h < 400 || h > 1200 || std::abs (h - w * 0.6) > 1.0)
        report.fail ("after a resize the host's editor is " + size + ", not a size of the plug-in's editor");
    for (auto* child : hostEditor.getChildren())
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            if (embedded->getBounds() != hostEditor.getLocalBounds())
                report.fail ("after a resize the plug-in's view is " + embedded->getBounds().toString()
                             + " in a host's editor of " + size);
   #else
    juce::ignoreUnused (hostEditor, report);
   #endif
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Larger than any screen: an editor this big means a size taken unchecked from a state. */
constexpr int largestEditorSide = 8192;

void runEditor (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    juce::Random random (o.seed);
    auto states = collectStates (plugin, o, random);
    const auto& ownState = states.getReference (0);
    {
        const doing::Activity restoring (doing::hostRestore);
        vardexhost::setPluginStateBlob (plugin, ownState); // the patch as loaded, which sounds
    }
    const bool desktop = hasDisplay();

    // The audio thread runs far faster than real time: automation in every 16th block
    // changes a patch about as often as a busy automation lane, instead of scrambling it.
    const double rate = 48000.0;
    const int blockSize = 256;
    const int automateEvery = 16;
    plugin.prepareToPlay (rate, blockSize);
    AudioThread audio (plugin, rate, blockSize, o.seed, automateEvery);
    audio.startThread();
    waitForTheFirstBlock (audio, report);

    // Heap in use after the first tenth of the openings (caches filled) and at the end:
    // what an opening leaves behind grows it with every opening.
    const int heapBaselineOpening = juce::jmax (1, o.editorOpenings / 10);
    size_t heapAtBaseline = 0;
    juce::int64 heapGrowth = 0;

    int openings = 0, onDesktop = 0, restores = 0, resizes = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + o.seconds * 1000.0;
    while (o.editorOpenings > 0 ? openings < o.editorOpenings : juce::Time::getMillisecondCounterHiRes() < end)
    {
        // A project restored before its editor opens: the editor takes the size it saved.
        // Half of them the patch as loaded, so the meter mostly has a level to show.
        if (random.nextInt (3) == 0)
        {
            const doing::Activity restoring (doing::hostRestore);
            vardexhost::setPluginStateBlob (plugin, random.nextBool() ? ownState
                                                                      : states.getReference (random.nextInt (states.size())));
            ++restores;
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<EditorWindow> window;
        {
            // (A VST3 host asks for a view to learn whether there is one: the plug-in builds
            // a whole editor for that too.)
            const doing::Activity opening (doing::editorOpening);
            if (! plugin.hasEditor())
            {
                report.fail ("the plug-in reports no editor");
                break;
            }
            // Most hosts keep the one editor through createEditorIfNeeded; some build their own.
            editor.reset (openings % 3 == 2 ? plugin.createEditor() : plugin.createEditorIfNeeded());
            if (editor == nullptr)
            {
                report.fail ("the plug-in's editor could not be created");
                break;
            }
            ++openings;
            if (editor->getWidth() > largestEditorSide || editor->getHeight() > largestEditorSide)
                report.fail ("the editor opened at " + juce::String (editor->getWidth()) + " x "
                             + juce::String (editor->getHeight()));

            if (desktop)
            {
                window = std::make_unique<EditorWindow> (*editor);
                ++onDesktop;
            }
        }

        // Up to four timer periods of the level meter (40 ms), which the audio thread feeds
        // while the editor is open; sometimes none, closing it at once.
        pumpMessages (random.nextInt (170));
        if (window != nullptr && random.nextBool())
        {
            // The user drags the window's corner: the plug-in's editor follows within its shape.
            {
                const doing::Activity resizing (doing::editorResizing);
                window->setContentComponentSize (200 + random.nextInt (2000), 120 + random.nextInt (1200));
            }
            ++resizes;
            checkViewFillsTheResizedEditor (*editor, report);
            pumpMessages (random.nextInt (50));
        }

        detachEmbeddedWindows (*editor);
        {
            const doing::Activity closing (doing::editorClosing);
            window.reset();
            editor.reset();
        }
        pumpMessages (random.nextInt (20));

        if (o.editorOpenings > 0 && (openings == heapBaselineOpening || openings == o.editorOpenings))
        {
            // Both readings with the same patch loaded: the restored states play different
            // wavetables and samples, whose tables are held only while a patch uses them.
            {
                const doing::Activity restoring (doing::hostRestore);
                vardexhost::setPluginStateBlob (plugin, ownState);
            }
            pumpMessages (300);
            const auto inUse = mallinfo2().uordblks;
            if (openings == heapBaselineOpening)
                heapAtBaseline = inUse;
            else
                heapGrowth = (juce::int64) inUse - (juce::int64) heapAtBaseline;
        }
    }
    stopHostThread (audio, report, o.scenario);
    plugin.releaseResources();

    report.checkOutput (audio.output, "editor opened and closed while processing");
    report.figures->setProperty ("display", desktop);
    report.figures->setProperty ("editorOpenings", openings);
    report.figures->setProperty ("editorsOnDesktop", onDesktop);
    report.figures->setProperty ("editorResizes", resizes);
    if (o.editorOpenings > 0)
    {
        // A main screen holds megabytes (images, panels), so a leaked screen grows the heap by
        // megabytes an opening. The reading itself moves by up to about ten megabytes from run
        // to run (it counts only the main thread's malloc arena, and other threads allocate
        // and free while it is taken), so less than a quarter of a megabyte an opening is noise.
        const juce::int64 allowedGrowth = 256 * 1024 * (juce::int64) (o.editorOpenings - heapBaselineOpening);
        report.figures->setProperty ("heapGrowthBytes", heapGrowth);
        if (heapGrowth > allowedGrowth)
            report.fail ("the heap grew by " + juce::String (heapGrowth) + " bytes over "
                         + juce::String (o.editorOpenings - heapBaselineOpening) + " editor openings");
    }
    report.figures->setProperty ("stateRestores", restores);
    // Opening, resizing or closing the editor never holds a lock the audio thread takes for
    // longer than a block. Timed in the holder's own CPU time, what the hold itself costs,
    // which a busy machine does not stretch as it stretches the wait.
    const double blockMs = 1000.0 * blockSize / rate;
    for (auto& hold : vardexhost::audiothread::lockHolds())
        for (auto* editorActivity : doing::editorActivities)
            if (hold.activity == editorActivity && hold.longestCpuMs > blockMs)
                report.fail ("while " + hold.activity + ", the message thread held a lock that the audio thread takes for "
                             + juce::String (hold.longestCpuMs, 1) + " ms of its own time (a block is "
                             + juce::String (blockMs, 2) + " ms), released at:" + stackText (hold.stack));
    report.figures->setProperty ("xErrors", xErrors.load());
    report.figures->setProperty ("audioThreadParameterChanges", audio.parameterChanges.load());
    report.figures->setProperty ("blocks", audio.output.blocks.load());
    report.figures->setProperty ("audibleBlocks", audio.output.audibleBlocks.load());
    report.figures->setProperty ("peak", audio.output.peak.load());
}

void runBlocksAndRates (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    static const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    static const int blockSizes[] = { 1, 7, 64, 511, 4096, 8192, 16384 };
    constexpr int largestBlock = 16384;
    NotePlayer notes (o.seed);
    int runs = 0;

    // The rate changes between blocks while notes are held; each rate runs every block size.
    for (double rate : rates)
    {
        plugin.releaseResources();
        plugin.setPlayConfigDetails (2, 2, rate, largestBlock);
        plugin.prepareToPlay (rate, largestBlock);
        for (int blockSize : blockSizes)
        {
            OutputCheck check;
            const auto samples = juce::jmax ((juce::int64) blockSize * 2, (juce::int64) (rate * o.seconds / 35.0));
            renderWithNotes (plugin, notes, rate, blockSize, samples, check);
            report.checkOutput (check, "rate " + juce::String (rate) + ", block " + juce::String (blockSize));
            ++runs;
        }
    }
    plugin.releaseResources();
    report.figures->setProperty ("runs", runs);
}

void runSilence (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    const double rate = 48000.0;
    const int blockSize = 480;
    plugin.prepareToPlay (rate, blockSize);
    NotePlayer notes (o.seed);
    OutputCheck playing;
    renderWithNotes (plugin, notes, rate, blockSize, (juce::int64) rate, playing);
    report.checkOutput (playing, "notes before the silence");

    // Silence in, no notes: the tails must end in exact zeros, and stay there.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    notes.releaseAll (midi);
    const auto total = (juce::int64) (rate * o.seconds);
    juce::int64 lastNonZero = -1;
    OutputCheck silence;
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        buffer.clear();
        watched.process (plugin, buffer, midi);
        midi.clear();
        silence.scan (buffer, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (buffer.getSample (ch, i) != 0.0f)
                    lastNonZero = done + i;
    }
    plugin.releaseResources();
    report.checkOutput (silence, "silence after the notes");

    const double tailSeconds = (double) (lastNonZero + 1) / rate;
    report.figures->setProperty ("tailSeconds", tailSeconds);
    report.figures->setProperty ("peakWhilePlaying", playing.peak.load());
    // The last second must be exact zeros: no denormal, DC or noise creep.
    if (lastNonZero >= total - (juce::int64) rate)
        report.fail ("output still not exact silence " + juce::String (o.seconds) + " s after the notes ended");
}
//==============================================================================
/** The host's audio thread of the realtime scenario: plays one patch for a given number
    of samples from the start of the notes, setting the automated parameters before each
    block as a DAW's automation does. Everything it uses is allocated before it starts. */
class RealtimePlayer : public juce::Thread
{
public:
    /** paced: blocks follow each other in real time, as an audio device asks for them
        (so the message thread runs its timers while the notes play). */
    RealtimePlayer (juce::AudioPluginInstance& p, const juce::MidiMessageSequence& s, const juce::Array<int>& automatedIndices,
                    double r, int block, bool isPaced)
        : juce::Thread ("realtime audio"), plugin (p), sequence (s), rate (r), blockSize (block), paced (isPaced)
    {
        auto& all = plugin.getParameters();
        for (int index : automatedIndices)
            if (juce::isPositiveAndBelow (index, all.size()))
                automated.add (all[index]);
        buffer.setSize (2, blockSize);
        midi.ensureSize (64 * 1024);
    }

    /** Plays the next patch on the one audio thread, as a DAW's is (call while it waits). */
    void play (juce::int64 samples)
    {
        total = samples;
        finished = false;
        go.signal();
    }

    bool isPlaying() const noexcept { return ! finished.load(); }

    /** Asks the thread to stop; the caller waits for it (stopHostThread). */
    void requestStop()
    {
        signalThreadShouldExit();
        go.signal();
    }

    void run() override
    {
        while (! threadShouldExit())
            if (go.wait (50) && ! threadShouldExit())
            {
                playPatch();
                finished = true;
            }
    }

    OutputCheck output;
    juce::int64 parameterChanges = 0;

private:
    void playPatch()
    {
        watched.start (rate);
        int nextEvent = 0;
        const double startMs = juce::Time::getMillisecondCounterHiRes();
        for (juce::int64 position = 0; position < total && ! threadShouldExit(); position += blockSize)
        {
            if (paced)
            {
                const double dueMs = startMs + 1000.0 * (double) position / rate;
                const double now = juce::Time::getMillisecondCounterHiRes();
                if (dueMs > now)
                    juce::Thread::sleep ((int) (dueMs - now));
            }
            buffer.clear();
            midi.clear();
            while (nextEvent < sequence.getNumEvents())
            {
                const auto& m = sequence.getEventPointer (nextEvent)->message;
                const auto t = (juce::int64) m.getTimeStamp();
                if (t >= position + blockSize)
                    break;
                midi.addEvent (m, (int) juce::jmax ((juce::int64) 0, t - position));
                ++nextEvent;
            }

            // Each parameter sweeps its range about every two seconds, all at other phases.
            const double phase = (double) blocks * blockSize / rate * 0.5;
            for (int k = 0; k < automated.size(); ++k)
            {
                const double x = phase + (double) k / (double) automated.size();
                automated.getUnchecked (k)->setValue ((float) (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * x)));
            }
            parameterChanges += automated.size();

            watched.process (plugin, buffer, midi);
            output.scan (buffer, blockSize);
            ++blocks;
        }
    }

    juce::AudioPluginInstance& plugin;
    const juce::MidiMessageSequence& sequence;
    double rate;
    int blockSize;
    bool paced;
    juce::int64 total = 0, blocks = 0;
    juce::WaitableEvent go;
    std::atomic<bool> finished { true };
    juce::Array<juce::AudioProcessorParameter*> automated;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Patches for the realtime and editor-view scenarios: the states folder's files in name
    order, or the plug-in's own state. */
juce::Array<std::pair<juce::String, juce::MemoryBlock>> statePatches (juce::AudioPluginInstance& plugin, const Options& o)
{
    juce::Array<std::pair<juce::String, juce::MemoryBlock>> patches;
    if (o.statesFolder.isDirectory())
    {
        auto files = o.statesFolder.findChildFiles (juce::File::findFiles, true);
        files.sort();
        for (auto& file : files)
        {
            juce::MemoryBlock blob;
            if (readStateFile (file, blob))
                patches.add ({ file.getRelativePathFrom (o.statesFolder), blob });
        }
    }
    if (patches.isEmpty())
        patches.add ({ "(the plug-in's own state)", vardexhost::getPluginStateBlob (plugin) });
    return patches;
}

/** Restores a state in offline mode, which loads its tables and samples before the restore
    returns, then prepares the plug-in for real-time playing again. */
void restoreOffline (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob, double rate, int blockSize)
{
    plugin.releaseResources();
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (rate, blockSize);
    vardexhost::setPluginStateBlob (plugin, blob);
    pumpMessages (20);
    plugin.releaseResources();
    plugin.setNonRealtime (false);
    plugin.prepareToPlay (rate, blockSize);
}

void runRealtime (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    const double rate = 48000.0;
    const int blockSize = 256;
    const auto patchSamples = (juce::int64) std::llround (o.seconds * rate);

    juce::MidiMessageSequence sequence;
    juce::String error;
    // The MIDI file, or a held C major chord.
    if (! vardextools::addNotesToPlay (o.midiFile, { 48, 55, 60, 64 }, rate, patchSamples, sequence, error))
    {
        report.fail (error);
        return;
    }
    for (int index : o.automated)
        if (! juce::isPositiveAndBelow (index, plugin.getParameters().size()))
        {
            report.fail ("--automate names parameter " + juce::String (index) + ", the plug-in has "
                         + juce::String (plugin.getParameters().size()));
            return;
        }

    const auto patches = statePatches (plugin, o);
    const bool desktop = hasDisplay();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;
    if (o.editorOpen)
    {
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
        {
            report.fail ("the plug-in's editor could not be created");
            return;
        }
        if (desktop)
            window = std::make_unique<EditorWindow> (*editor);
    }

    RealtimePlayer player (plugin, sequence, o.automated, rate, blockSize, o.editorOpen);
    player.startThread (juce::Thread::Priority::highest);
    juce::String firstAllocationPatch;
    juce::int64 parameterChanges = 0;
    for (auto& [name, blob] : patches)
    {
        // The load, outside the count: processing is suspended meanwhile anyway. Loaded
        // offline, so the patch's wavetables and samples are all there when it plays.
        restoreOffline (plugin, blob, rate, blockSize);

        const auto allocationsBefore = vardexhost::audiothread::allocations();
        player.play (patchSamples);
        // The message thread meanwhile serves the editor's timers and repaints.
        while (player.isPlaying())
            pumpMessages (5);
        if (allocationsBefore == 0 && vardexhost::audiothread::allocations() > 0)
            firstAllocationPatch = name;
    }
    player.requestStop();
    stopHostThread (player, report, o.scenario);
    parameterChanges = player.parameterChanges;
    plugin.releaseResources();

    if (window != nullptr)
        detachEmbeddedWindows (*editor);
    window.reset();
    editor.reset();

    report.checkOutput (player.output, "realtime");
    if (const auto count = vardexhost::audiothread::allocations(); count > 0)
    {
        const auto sites = vardexhost::audiothread::allocationSites();
        report.fail (juce::String (count) + " heap allocations inside processBlock; the first playing \"" + firstAllocationPatch
                     + "\", at:" + stackText (sites.getFirst()));
        for (int k = 1; k < sites.size(); ++k)
            report.fail ("another place that allocates inside processBlock:" + stackText (sites.getReference (k)));
    }
    // A lock the message thread holds briefly can still keep the audio thread waiting while
    // a loaded machine runs something else: far below a load or a repaint, far above that.
    constexpr double longestAllowedWaitMs = 20.0;
    if (vardexhost::audiothread::longestLockWaitMs() > longestAllowedWaitMs)
        report.fail ("processBlock waited " + juce::String (vardexhost::audiothread::longestLockWaitMs(), 1)
                     + " ms for a lock, at:" + stackText (vardexhost::audiothread::longestLockWaitStack()));

    report.figures->setProperty ("patches", patches.size());
    report.figures->setProperty ("editorOpen", o.editorOpen);
    report.figures->setProperty ("display", desktop);
    report.figures->setProperty ("automatedParameters", o.automated.size());
    report.figures->setProperty ("audioThreadParameterChanges", parameterChanges);
    report.figures->setProperty ("blocks", player.output.blocks.load());
    report.figures->setProperty ("audibleBlocks", player.output.audibleBlocks.load());
    report.figures->setProperty ("peak", player.output.peak.load());
}

/** A saved state as XML, less the window's size, which the window itself stores in it. */
std::unique_ptr<juce::XmlElement> stateWithoutWindowSize (const juce::MemoryBlock& blob)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml != nullptr)
        for (auto* name : { "UIWidth", "UIHeight" })
            xml->removeAttribute (name);
    return xml;
}

/** The attributes and child elements in which two saved states differ (at most a few). */
juce::String stateDifferences (const juce::XmlElement& before, const juce::XmlElement& after)
{
    juce::StringArray found;
    auto attributesOf = [] (const juce::XmlElement& e)
    {
        juce::StringPairArray pairs;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            pairs.set (e.getAttributeName (i), e.getAttributeValue (i));
        return pairs;
    };
    auto compare = [&] (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& where)
    {
        const auto pa = attributesOf (a), pb = attributesOf (b);
        for (auto& key : pa.getAllKeys())
            if (! pb.containsKey (key) || pb[key] != pa[key])
                found.add (where + key + ": \"" + pa[key].substring (0, 60) + "\" became \""
                           + (pb.containsKey (key) ? pb[key].substring (0, 60) : juce::String ("(gone)")) + "\"");
        for (auto& key : pb.getAllKeys())
            if (! pa.containsKey (key))
                found.add (where + key + ": new");
    };
    compare (before, after, {});
    for (auto* child : before.getChildIterator())
    {
        const auto* other = after.getChildByName (child->getTagName());
        if (other == nullptr)
            found.add (child->getTagName() + ": gone");
        else if (! child->isEquivalentTo (other, false))
            compare (*child, *other, child->getTagName() + ".");
    }
    if (found.isEmpty() && before.getNumChildElements() != after.getNumChildElements())
        found.add ("child elements added");
    found.removeRange (6, found.size());
    return found.joinIntoString ("; ");
}

void runEditorView (juce::AudioPluginInstance& plugin, const Options& o, Report& report)
{
    const double rate = 48000.0;
    const int blockSize = 512;
    const auto patches = statePatches (plugin, o);
    const bool desktop = hasDisplay();
    int compared = 0;

    for (auto& [name, blob] : patches)
    {
        // Restored offline, so every table and sample of the patch is in place before the
        // first save: what loads in the background must not pass for the editor's doing.
        restoreOffline (plugin, blob, rate, blockSize);
        const auto before = stateWithoutWindowSize (vardexhost::getPluginStateBlob (plugin));

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
            {
                report.fail ("the plug-in's editor could not be created");
                return;
            }
            std::unique_ptr<EditorWindow> window;
            if (desktop)
                window = std::make_unique<EditorWindow> (*editor);
            // Long enough for its first paints, its timers and every refresh it posts.
            pumpMessages (400);
            if (window != nullptr)
                detachEmbeddedWindows (*editor);
            window.reset();
        }
        pumpMessages (50);

        const auto after = stateWithoutWindowSize (vardexhost::getPluginStateBlob (plugin));
        if (before == nullptr || after == nullptr)
            report.fail (name + ": the saved state is not a readable state blob");
        else if (! before->isEquivalentTo (after.get(), false))
            report.fail (name + ": opening the editor changed the patch: " + stateDifferences (*before, *after));
        ++compared;
    }
    plugin.releaseResources();

    report.figures->setProperty ("patches", patches.size());
    report.figures->setProperty ("patchesCompared", compared);
    report.figures->setProperty ("display", desktop);
}
} // namespace

int runScenario (const Options& o)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto plugin = vardexhost::loadPlugin (formats, o.pluginPath, 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "vardex-stress: plug-in failed to load: " << error << std::endl;
        return 2;
    }

    Report report;
    watched.setWarmup (o.warmup);
    vardexhost::audiothread::reset();
    const doing::Activity running (doing::messageLoop);
    if (o.scenario == "parameters")            runParameters (*plugin, o, report);
    else if (o.scenario == "realtime")         runRealtime (*plugin, o, report);
    else if (o.scenario == "state-load")       runStateLoad (*plugin, o, report);
    else if (o.scenario == "blocks-and-rates") runBlocksAndRates (*plugin, o, report);
    else if (o.scenario == "editor")           runEditor (*plugin, o, report);
    else if (o.scenario == "editor-view")      runEditorView (*plugin, o, report);
    else                                       runSilence (*plugin, o, report);

    watched.addFigures (*report.figures);
    report.figures->setProperty ("audioThreadLongestLockWaitMs", vardexhost::audiothread::longestLockWaitMs());
    report.figures->setProperty ("audioThreadContendedLocks", (juce::int64) vardexhost::audiothread::contendedLocks());
    addLockFigures (*report.figures);
    // The realtime scenario is about the audio thread; its patches come from files.
    if (o.scenario != "realtime")
        checkSavedStateLoads (formats, o, *plugin, report);

    return printReport (report, o.scenario);
}

} // namespace vardexstress
