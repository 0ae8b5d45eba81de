// The editor's cost, in-process, with the Factory content (and its skin) installed into a
// temporary home by the content tool:
// - OpenEditor/cold and /cached: the main screen constructed and painted once at
//   1000 x 600 (the editor's default scale), with the decoded skin images dropped from
//   the image cache before each open (cold) or kept (cached).
// - EditorCost: the plug-in's real editor in a window on a display (run under Xvfb) shows
//   the main screen for 10 s while an audio thread renders blocks in real time, with
//   nothing playing (notes:0) or 8 held notes (notes:8), animations on (1) or "Disable
//   All Animations" (0); rendering:0 renders in software (the OpenGL context detached,
//   as on a machine without OpenGL), rendering:1 keeps whatever the editor chose.
//   Reported: cpuPercent = what the editor adds to the process's CPU time outside the
//   audio thread (the message thread's timers and painting, OpenGL's render thread and
//   any thread of its driver), as a percentage of one core; the same 10 s with the same
//   audio and no editor is subtracted (JUCE's runDispatchLoopUntil wakes every
//   millisecond to poll, and the processor's own timers run with or without an editor).
//   Also messageThreadPercent and otherThreadsPercent (the editor run's message thread
//   and other non-audio threads, before subtraction), withoutEditorPercent, and
//   openGL (1 when the window renders through OpenGL).
// - RenderWithEditor: the audio thread renders 8 notes as fast as it can for 2 s of
//   wall time, with the editor window open (1) or without an editor (0); reported:
//   realTimeFactor = audio seconds per CPU second of the audio thread.
#include "core/VardexAudioProcessor.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>
#include <sys/resource.h>
#include <ctime>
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

struct NonAudioCpu
{
    double percent = 0.0, messageThreadPercent = 0.0;
};

/** CPU outside the audio thread, in percent of one core, over seconds of real-time audio. */
NonAudioCpu nonAudioCpuWhilePlaying (VardexAudioProcessor& processor, bool notes, double seconds)
{
    AudioThread audio (processor, true, notes);
    const double processBefore = processCpuSeconds();
    const double messageBefore = threadCpuSeconds();
    const double audioBefore = audio.cpuNow.load();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;
    const double process = processCpuSeconds() - processBefore;
    const double message = threadCpuSeconds() - messageBefore;
    const double audioCpu = audio.cpuNow.load() - audioBefore;
    audio.stop();
    return { 100.0 * (process - audioCpu) / wall, 100.0 * message / wall };
}

void EditorCost (benchmark::State& s)
{
    environment();
    const bool animations = s.range (0) == 1, notes = s.range (1) > 0, software = s.range (2) == 0;
    // VARDEX_BENCH_SECONDS shortens the measured windows (e.g. under a memory checker).
    const double seconds = juce::SystemStats::getEnvironmentVariable ("VARDEX_BENCH_SECONDS", "10").getDoubleValue();
    VardexAudioProcessor processor;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const auto withoutEditor = nonAudioCpuWhilePlaying (processor, notes, seconds);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto* vardexEditor = dynamic_cast<VardexAudioProcessorEditor*> (editor.get());
    if (auto* screen = dynamic_cast<MainUI*> (vardexEditor != nullptr ? vardexEditor->getContent() : nullptr))
        screen->setAnimationsDisabled (! animations);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);   // first paint, OpenGL check
    if (software && vardexEditor != nullptr)
        vardexEditor->getOpenGLRender().detachContext();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    const bool openGL = vardexEditor != nullptr && vardexEditor->getOpenGLRender().getContext().isAttached();

    for (auto _ : s)
    {
        const auto withEditor = nonAudioCpuWhilePlaying (processor, notes, seconds);
        s.counters["cpuPercent"] = withEditor.percent - withoutEditor.percent;
        s.counters["messageThreadPercent"] = withEditor.messageThreadPercent;
        s.counters["otherThreadsPercent"] = withEditor.percent - withEditor.messageThreadPercent;
        s.counters["withoutEditorPercent"] = withoutEditor.percent;
        s.counters["openGL"] = openGL ? 1.0 : 0.0;
    }
    editor.reset();
}
BENCHMARK (EditorCost)->ArgNames ({ "animations", "notes", "rendering" })
    ->Args ({ 1, 0, 0 })->Args ({ 0, 0, 0 })->Args ({ 1, 8, 0 })->Args ({ 1, 0, 1 })->Args ({ 1, 8, 1 })
    ->Unit (benchmark::kSecond)->Iterations (1);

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
