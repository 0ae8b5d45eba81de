#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <cstdint>
#include <vector>

/** What the host tools watch on the thread that calls processBlock: every heap allocation
    (the malloc family, aligned allocation, operator new) and every wait for a mutex, made
    while the thread is armed. The tool's executable replaces the allocation functions and
    pthread_mutex_lock for the whole process (the plug-in's calls reach them too); they cost
    one thread-local test on any other thread. Nothing here allocates while armed: the first
    allocation's and the longest wait's return addresses go into fixed buffers and are named
    after the run. */
namespace vardexhost::audiothread
{
/** False in a sanitizer build, whose runtime owns the allocation functions: nothing is
    counted there. */
bool isWatching() noexcept;

/** Call once in main before any audio thread runs: warms up the stack walker (its first
    use loads a library, which allocates) so that armed code can use it. */
void prepare();

/** Limits the count to allocations made while the plug-in's code runs: a stack with a
    frame in a file under this path (the VST3 bundle or the .so). JUCE's hosting code
    allocates in processBlock on its own side too (a channel list each block); those are
    counted apart, as host allocations. Without it every allocation counts. Call after the
    plug-in is loaded, before arming. */
void watchPlugin (const juce::String& pluginPath);

/** Arms the current thread for its lifetime (processBlock inside it is watched). */
struct Armed
{
    Armed() noexcept;
    ~Armed() noexcept;
    Armed (const Armed&) = delete;
    Armed& operator= (const Armed&) = delete;
};

/** The plug-in's allocations counted since the last reset, on every armed thread. */
std::int64_t allocations() noexcept;

/** Allocations of the hosting code itself (no plug-in frame on the stack). */
std::int64_t hostAllocations() noexcept;

/** Allocations the dynamic linker made for a library's thread-local block, the first time
    the thread touched it (once in the life of a thread): not counted as the plug-in's. */
std::int64_t threadSetupAllocations() noexcept;

/** The longest wait for a mutex an armed thread had (milliseconds), and how many locks it
    found held by another thread. */
double longestLockWaitMs() noexcept;
std::int64_t contendedLocks() noexcept;

/** Names what the calling thread does while this lives ("editor opening", "host restore"),
    so that the locks it holds meanwhile are told apart by what held them. name must live
    as long as the process (a string literal). Nests; the innermost name counts. */
class Activity
{
public:
    explicit Activity (const char* name) noexcept;
    ~Activity() noexcept;
    Activity (const Activity&) = delete;
    Activity& operator= (const Activity&) = delete;

private:
    const char* previous;
};

/** The name under which the holds of a thread that named no Activity are counted. */
extern const char* const unnamedActivity;

/** The name a wait goes under when the holds counted cover less than half of it: the lock
    was mostly free while the waiting thread was not yet running again (a loaded machine),
    or it was held in a way not counted (taken before the audio thread first took it). */
extern const char* const noCountedHold;

/** How long other threads held the locks the audio thread takes, by what they were doing.
    A lock counts once an armed thread has taken it; a hold is timed from its outermost
    lock to its outermost unlock, in the holder's thread CPU time (the work done while the
    audio thread could not have the lock, which a busy machine does not stretch) and in
    elapsed time. Threads that have been armed never count as holders. A hold in which the
    holder neither allocated nor called a mutex function is counted but never the longest:
    a few instructions keep nobody waiting for long, and a thread's CPU clock can charge
    them a slice a virtual machine's host took (where steal time is not accounted). */
struct LockHolds
{
    juce::String activity;
    std::int64_t holds = 0;
    double longestCpuMs = 0.0;  // the hold with the most CPU time: its CPU time,
    double longestMs = 0.0;     // its elapsed time,
    juce::StringArray stack;    // and where the holder let the lock go
    double longestWaitMs = 0.0; // the armed thread's longest wait that holds under this name covered most of
};                              // (at least half)

/** One entry for each activity that held such a lock or made the armed thread wait, in
    the order they were first seen. Call after the armed threads stopped. */
juce::Array<LockHolds> lockHolds();

/** What the threads that held the lock for most of the longest wait were doing (at least
    half of it, else noCountedHold), or empty when no wait was counted. */
juce::String longestLockWaitHolder();

/** Forgets the counts and stacks (call while no thread is armed). */
void reset() noexcept;

/** The first counted allocation's stack, one frame a line ("function (library)"), or
    empty when none was counted. Call after the armed threads stopped. */
juce::StringArray firstAllocationStack();

/** The stacks of the first allocations from up to eight distinct places in the plug-in,
    the first allocation's first. */
juce::Array<juce::StringArray> allocationSites();

/** The stack of the longest lock wait, as above. */
juce::StringArray longestLockWaitStack();

/** Thread CPU time of the calling thread, in milliseconds. */
double threadCpuMs() noexcept;

/** Times of processBlock calls (thread CPU milliseconds), in storage reserved up front so
    recording allocates nothing; calls beyond the reserve are not recorded. */
class BlockTimes
{
public:
    explicit BlockTimes (size_t capacity) { times.reserve (capacity); }
    void add (double ms) noexcept
    {
        if (times.size() < times.capacity())
            times.push_back ((float) ms);
    }
    void clear() noexcept { times.clear(); }
    size_t size() const noexcept { return times.size(); }

    /** {"median", "p99", "max", "blocks"} over the recorded calls (0 for none). */
    juce::var summary() const;

private:
    std::vector<float> times;
};

/** processBlock as a host's audio thread calls it: after the warm-up of each run, armed and
    timed in thread CPU time. Only the audio thread uses it while it runs. */
class WatchedProcess
{
public:
    /** capacity: the most calls whose times are kept (see BlockTimes). */
    explicit WatchedProcess (size_t capacity) : times (capacity) {}

    void setWarmup (double seconds) noexcept { warmupSeconds = seconds; }

    /** A new run starts (its warm-up comes first). */
    void start (double sampleRate) noexcept;

    void process (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Sets "warmup", "blockMs" (the summary of the times), the allocation counts
        ("audioThreadAllocations", "allocationsWatched", "hostAllocations",
        "threadSetupAllocations") and, when one was counted, "firstAllocationStack". */
    void addFigures (juce::DynamicObject& figures) const;

private:
    double warmupSeconds = 0.0;
    juce::int64 position = 0, warmupSamples = 0;
    BlockTimes times;
};
} // namespace vardexhost::audiothread
