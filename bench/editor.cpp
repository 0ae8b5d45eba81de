// The editor's cost, in-process, with the Factory content (and its skin) installed into a
// temporary home by the content tool:
// - OpenEditor/cold and /cached: the main screen constructed and painted once at
//   1000 x 600 (the editor's default scale), with the decoded skin images dropped from
//   the image cache before each open (cold) or kept (cached).
// - EditorCost (runs last, see below): the plug-in's real editor in a window on a display
//   (run under Xvfb) shows the main screen while an audio thread renders blocks in real
//   time, with nothing playing or 8 held notes, animations on or "Disable All Animations",
//   software rendering (the OpenGL context detached, as on a machine without OpenGL) or
//   OpenGL (under Xvfb, Mesa's software rasteriser). Reported per case, as a percentage of
//   one core: what the editor adds to the process's CPU outside the audio thread (message
//   thread, JUCE's timer thread, OpenGL's render thread and driver threads), against the
//   same seconds of audio without an editor; and the message thread alone; and the same
//   for an empty JUCE window, the floor any window costs. Every run also
//   prints its figures and the CPU of each thread by name. It runs inside JUCE's own event
//   loop, which sleeps until an event as a host's loop does.
// - RenderWithEditor: the audio thread renders 8 notes as fast as it can for 2 s of
//   wall time, with the editor window open (1) or without an editor (0); reported:
//   realTimeFactor = audio seconds per CPU second of the audio thread.
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include "tools/common/RunProcess.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <sys/resource.h>
#include <ctime>
#include <functional>
#include <map>
#include <vector>
#include <algorithm>
#include <dlfcn.h>

namespace
{
int ignoreXErrors (void*, void*) { return 0; }

/** A program that is no JUCE application and opens windows on a bare X server (no
    window manager) is killed by Xlib's default error handler: install a silent one. */
void ignoreXlibErrors()
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
        set (ignoreXErrors);
}

/** HOME points at a temporary folder holding the Factory content, before JUCE starts. */
struct Environment
{
    Environment()
    {
        home = juce::File::createTempFile ("vardex-bench-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::String output;
        vardextools::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "install", home.getChildFile (".config/CalvetVST/Vardex").getFullPathName() }, output);
        ignoreXlibErrors();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    ~Environment() { home.deleteRecursively(); }
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** Made by main and destroyed before main returns: JUCE's shut-down list is itself a
    function-local static, made later than a static here would be, so at exit it would
    already be gone when the initialiser's destructor walks it. */
Environment* theEnvironment = nullptr;

Environment& environment()
{
    return *theEnvironment;
}

double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
}

void holdEightNotes (VardexAudioProcessor& processor, juce::MidiBuffer& midi)
{
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, 0.8f), 0);
    juce::ignoreUnused (processor);
}

/** The main screen in a real 1000 x 600 window, scaled as the editor scales it. */
struct Window : juce::Component
{
    explicit Window (calvet::PluginState& state) : screen (&state)
    {
        addAndMakeVisible (screen);
        screen.setTransform (juce::AffineTransform::scale (0.5f));
        setSize (1000, 600);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }
    MainUI screen;
};

void OpenEditor (benchmark::State& s)
{
    environment();
    VardexAudioProcessor processor;
    const bool cold = s.range (0) == 0;
    juce::Image target (juce::Image::RGB, 1000, 600, true);

    for (auto _ : s)
    {
        if (cold)
        {
            s.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            s.ResumeTiming();
        }
        MainUI screen (&processor.getPluginState());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        screen.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (500, 300));
    }
}
BENCHMARK (OpenEditor)->Arg (0)->ArgName ("cached0cold")->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (10);

/** Renders blocks on its own thread, with 8 held notes or none; paced in real time or as
    fast as it can. Holds the processor's callback lock around each block, as a host's
    wrapper does. */
struct AudioThread
{
    AudioThread (VardexAudioProcessor& p, bool realTime, bool withNotes = true) : processor (p), paced (realTime), notes (withNotes)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("audio");
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        if (notes)
            holdEightNotes (processor, midi);
        const double start = threadCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            midi.clear();
            ++blocks;
            cpuNow = threadCpuSeconds() - start;
            if (paced)
            {
                next += std::chrono::microseconds (5333);
                std::this_thread::sleep_until (next);
            }
        }
        cpuSeconds = threadCpuSeconds() - start;
        // A later run starts from silence.
        const juce::ScopedLock lock (processor.getCallbackLock());
        for (int i = 0; i < 8; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * i), 0);
        processor.processBlock (buffer, midi);
    }

    VardexAudioProcessor& processor;
    bool paced, notes;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::atomic<double> cpuNow { 0.0 };
    double cpuSeconds = 0.0;
    std::thread thread;
};

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

/** On-CPU seconds of every thread of the process, by thread name (threads of one name,
    such as a driver's rasteriser pool, added up); Linux's scheduler statistics. */
std::map<juce::String, double> threadSecondsByName()
{
    std::map<juce::String, double> byName;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        auto name = task.getChildFile ("comm").loadFileAsString().trim();
        name = name.trimCharactersAtEnd ("0123456789").trimCharactersAtEnd ("-");
        const auto ns = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        byName[name] += (double) ns * 1.0e-9;
    }
    return byName;
}

/** Per thread name, the percentage of one core between two readings, largest first. */
juce::String threadShares (const std::map<juce::String, double>& before, const std::map<juce::String, double>& after, double seconds)
{
    std::vector<std::pair<double, juce::String>> shares;
    for (const auto& [name, t] : after)
    {
        const auto it = before.find (name);
        const double share = 100.0 * (t - (it != before.end() ? it->second : 0.0)) / seconds;
        if (share >= 0.05)
            shares.push_back ({ share, name });
    }
    std::sort (shares.rbegin(), shares.rend());
    juce::String text;
    for (const auto& [share, name] : shares)
        text << name << " " << juce::String (share, 2) << ", ";
    return text.dropLastCharacters (2);
}

/** CPU outside the audio thread (process minus audio thread) and of the message thread. */
struct CpuMark
{
    double process = 0.0, message = 0.0, audio = 0.0, wall = 0.0;

    static CpuMark now (const AudioThread& audio)
    {
        return { processCpuSeconds(), threadCpuSeconds(), audio.cpuNow.load(), juce::Time::getMillisecondCounterHiRes() * 0.001 };
    }
};

struct EditorCostCase
{
    const char* name;
    bool animations, notes, software, emptyWindow = false;
};

const EditorCostCase editorCostCases[] = {
    // The floor: any JUCE 7.0.5 window on Linux runs a timer at the display's refresh rate
    // (100 Hz where the display names none, as under Xvfb) and a tooltip poll.
    { "emptyWindow", true, false, true, true },
    { "idle", true, false, true },
    { "idleNoAnimations", false, false, true },
    { "playing", true, true, true },
    { "playingNoAnimations", false, true, true },
    { "idleOpenGL", true, false, false },
    { "playingOpenGL", true, true, false },
};

/** Runs every case inside JUCE's own event loop, which sleeps until an event as a host's
    loop does (runDispatchLoopUntil instead wakes every millisecond to poll, which costs as
    much as an idle editor). That loop runs once per process, so one sequence of steps
    posted to it measures every case: for each, 'seconds' of audio without an editor, then
    the editor opened, settled, and 'seconds' with it. */
class EditorCostRun
{
public:
    EditorCostRun (double secondsToMeasure, int runsToMake) : seconds (secondsToMeasure), runs (runsToMake) {}

    void run()
    {
        juce::MessageManager::callAsync ([this] { startCase(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    /** Per case, the editor's cost in every run. */
    std::map<juce::String, std::vector<double>> costs, messageThread;

private:
    const EditorCostCase& current() const { return editorCostCases[caseIndex]; }

    void after (double delaySeconds, std::function<void()> step)
    {
        juce::Timer::callAfterDelay ((int) (delaySeconds * 1000.0), std::move (step));
    }

    static double percent (const CpuMark& a, const CpuMark& b, bool messageOnly)
    {
        const double cpu = messageOnly ? b.message - a.message : (b.process - a.process) - (b.audio - a.audio);
        return 100.0 * cpu / (b.wall - a.wall);
    }

    void startCase()
    {
        if (caseIndex >= (int) std::size (editorCostCases))
        {
            caseIndex = 0;
            if (++runIndex >= runs)
            {
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
        }
        measureWithAudio ([this] (const CpuMark& start, const CpuMark& end, const juce::String& threads)
        {
            baseline = percent (start, end, false);
            baselineThreads = threads;
            audio.reset();
            openEditor();
        });
    }

    /** Starts the audio thread, lets it settle for a second, then measures it for `seconds`
        and hands over the two marks and the threads' shares of that time. */
    void measureWithAudio (std::function<void (const CpuMark&, const CpuMark&, const juce::String&)> done)
    {
        audio = std::make_unique<AudioThread> (processor, true, current().notes);
        after (1.0, [this, done]
        {
            const auto start = CpuMark::now (*audio);
            const auto threadsBefore = threadSecondsByName();
            after (seconds, [this, done, start, threadsBefore]
            {
                const auto end = CpuMark::now (*audio);
                done (start, end, threadShares (threadsBefore, threadSecondsByName(), end.wall - start.wall));
            });
        });
    }

    void openEditor()
    {
        if (current().emptyWindow)
        {
            auto window = std::make_unique<juce::Component>();
            window->setSize (1000, 600);
            editor = std::move (window);
        }
        else
        {
            editor.reset (processor.createEditor());
        }
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        auto* vardexEditor = dynamic_cast<VardexAudioProcessorEditor*> (editor.get());
        if (auto* screen = dynamic_cast<MainUI*> (vardexEditor != nullptr ? vardexEditor->getContent() : nullptr))
            screen->setAnimationsDisabled (! current().animations);

        after (0.5, [this, vardexEditor]   // the first paint and the OpenGL check
        {
            if (current().software && vardexEditor != nullptr)
                vardexEditor->getOpenGLRender().detachContext();
            openGL = vardexEditor != nullptr && vardexEditor->getOpenGLRender().getContext().isAttached();
            measureWithAudio ([this] (const CpuMark& start, const CpuMark& end, const juce::String& editorThreads)
            {
                const double withEditor = percent (start, end, false);
                const juce::String name (current().name);
                costs[name].push_back (withEditor - baseline);
                messageThread[name].push_back (percent (start, end, true));
                std::fprintf (stderr, "run %d %-20s editor %.3f %% (with %.3f, without %.3f, message thread %.3f)%s\n",
                              runIndex + 1, current().name, withEditor - baseline, withEditor, baseline,
                              percent (start, end, true), openGL ? " OpenGL" : "");
                std::fprintf (stderr, "    threads without editor: %s\n    threads with editor:    %s\n",
                              baselineThreads.toRawUTF8(), editorThreads.toRawUTF8());
                audio.reset();
                editor.reset();
                ++caseIndex;
                after (0.5, [this] { startCase(); });
            });
        });
    }

    VardexAudioProcessor processor;
    const double seconds;
    const int runs;
    int caseIndex = 0, runIndex = 0;
    double baseline = 0.0;
    bool openGL = false;
    juce::String baselineThreads;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::Component> editor;
};

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/** The editor's cost in percent of one core, per case (the median of the runs; every run
    is printed): idle = nothing playing, playing = 8 held notes; NoAnimations = "Disable
    All Animations"; OpenGL = the editor keeps its OpenGL context (under Xvfb, Mesa's
    software rasteriser, whose threads count), else software rendering; emptyWindow = a
    plain JUCE window of the editor's size instead of the editor, what any window costs. Env:
    VARDEX_BENCH_SECONDS (10), VARDEX_BENCH_RUNS (1). Runs last: JUCE's event loop cannot
    run again in this process. */
void EditorCost (benchmark::State& s)
{
    environment();
    const double seconds = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_SECONDS", "10").getDoubleValue();
    const int runs = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_RUNS", "1").getIntValue());
    for (auto _ : s)
    {
        EditorCostRun run (seconds, runs);
        run.run();
        for (auto& [name, values] : run.costs)
        {
            s.counters[(name + "Percent").toStdString()] = median (values);
            s.counters[(name + "MessageThreadPercent").toStdString()] = median (run.messageThread[name]);
        }
    }
}

void RenderWithEditor (benchmark::State& s)
{
    environment();
    VardexAudioProcessor processor;
    std::unique_ptr<Window> window;
    if (s.range (0) == 1)
    {
        window = std::make_unique<Window> (processor.getPluginState());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    }

    for (auto _ : s)
    {
        AudioThread audio (processor, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        audio.stop();
        const double audioSeconds = (double) audio.blocks * 256.0 / 48000.0;
        s.counters["realTimeFactor"] = audioSeconds / audio.cpuSeconds;
    }
}
BENCHMARK (RenderWithEditor)->ArgName ("editorOpen")->Arg (0)->Arg (1)->Unit (benchmark::kSecond)->Iterations (1);
BENCHMARK (EditorCost)->Unit (benchmark::kSecond)->Iterations (1);
} // namespace

int main (int argc, char** argv)
{
    auto e = std::make_unique<Environment>();
    theEnvironment = e.get();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theEnvironment = nullptr;
    return 0;
}
