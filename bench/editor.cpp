// The editor's cost, in-process on one core, with the Factory content (and its skin)
// installed into a temporary home by the content tool:
// - OpenEditor/cold and /cached: the main screen constructed and painted once at
//   1000 x 600 (the editor's default scale), with the decoded skin images dropped from
//   the image cache before each open (cold) or kept (cached).
// - OpenEditorWhilePlaying: a real window under a display (run under xvfb-run) shows the
//   main screen at 1000 x 600 for 3 s while an audio thread renders 8 held notes in real
//   time; reported: cpuPercent = what the editor adds to the message thread's CPU (timers
//   and painting, which JUCE does on the message thread on Linux) as a percentage of one
//   core, and withoutEditorPercent = the same 3 s with the same notes and no editor.
//   JUCE's runDispatchLoopUntil wakes every millisecond to poll (a host's loop sleeps until
//   an event): that polling, the processor's own timers and the X connection cost about as
//   much as the editor, so the run without the editor is subtracted. Arg 1: animations
//   on, 0: "Disable All Animations".
// - RenderWithEditor: the audio thread renders 8 notes as fast as it can for 2 s of
//   wall time, with the editor window open (1) or without an editor (0); reported:
//   realTimeFactor = audio seconds per CPU second of the audio thread.
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <sys/resource.h>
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
        juce::ChildProcess tool;
        if (tool.start (juce::StringArray { VARDEX_CONTENT_TOOL_PATH, "install",
                                            home.getChildFile (".config/CalvetVST/Vardex").getFullPathName() }))
            tool.waitForProcessToFinish (120000);
        ignoreXlibErrors();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    ~Environment() { home.deleteRecursively(); }
    juce::File home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

Environment& environment()
{
    static Environment e;
    return e;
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

/** Renders 8 held notes on its own thread; paced in real time or as fast as it can. */
struct AudioThread
{
    AudioThread (VardexAudioProcessor& p, bool realTime) : processor (p), paced (realTime)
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
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        holdEightNotes (processor, midi);
        const double start = threadCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
            ++blocks;
            if (paced)
            {
                next += std::chrono::microseconds (5333);
                std::this_thread::sleep_until (next);
            }
        }
        cpuSeconds = threadCpuSeconds() - start;
    }

    VardexAudioProcessor& processor;
    bool paced;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    double cpuSeconds = 0.0;
    std::thread thread;
};

/** Message-thread CPU, in percent of one core, over 3 s of 8 notes played in real time. */
double messageThreadPercentWhilePlaying (VardexAudioProcessor& processor)
{
    AudioThread audio (processor, true);
    const double cpuBefore = threadCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;
    audio.stop();
    return 100.0 * cpu / wall;
}

void OpenEditorWhilePlaying (benchmark::State& s)
{
    environment();
    VardexAudioProcessor processor;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const double withoutEditor = messageThreadPercentWhilePlaying (processor);

    Window window (processor.getPluginState());
    window.screen.setAnimationsDisabled (s.range (0) == 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);   // first paint

    for (auto _ : s)
    {
        const double withEditor = messageThreadPercentWhilePlaying (processor);
        s.counters["cpuPercent"] = withEditor - withoutEditor;
        s.counters["withoutEditorPercent"] = withoutEditor;
    }
}
BENCHMARK (OpenEditorWhilePlaying)->ArgName ("animations")->Arg (1)->Arg (0)->Unit (benchmark::kSecond)->Iterations (1);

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
} // namespace

BENCHMARK_MAIN();
