#include "tools/host/AudioThreadMonitor.h"
#include "tools/common/RunProcess.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <map>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

// Under AddressSanitizer or ThreadSanitizer the runtime owns the allocation functions and
// pthread_mutex_lock (it must see every call): such a build watches nothing.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define VARDEX_SANITIZER_OWNS_ALLOCATION 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define VARDEX_SANITIZER_OWNS_ALLOCATION 1
 #endif
#endif
#ifndef VARDEX_SANITIZER_OWNS_ALLOCATION
 #define VARDEX_SANITIZER_OWNS_ALLOCATION 0
#endif

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    // The mutex functions under their second exported names, so the replacements can reach them.
    int vardexRealMutexLock (pthread_mutex_t*);
    int vardexRealMutexTrylock (pthread_mutex_t*);
    int vardexRealMutexUnlock (pthread_mutex_t*);
}
__asm__ (".symver vardexRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver vardexRealMutexTrylock,__pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver vardexRealMutexUnlock,__pthread_mutex_unlock@GLIBC_2.2.5");

namespace
{
constexpr int maxFrames = 48;

// Thread-locals of the executable live in its static TLS block: reading them never allocates.
thread_local int armedDepth = 0;
thread_local bool inHook = false;

// Address ranges of the watched plug-in's loaded segments (none: every allocation counts).
constexpr int maxRanges = 16;
std::uintptr_t rangeStart[maxRanges], rangeEnd[maxRanges];
std::atomic<int> rangeCount { 0 };
thread_local void* hookFrames[maxFrames];

std::atomic<std::int64_t> allocationCount { 0 };
std::atomic<std::int64_t> hostAllocationCount { 0 };

// The dynamic linker's own code: it allocates a loaded library's thread-local block the first
// time a thread touches it, once in the life of each thread.
std::uintptr_t linkerStart = 0, linkerEnd = 0;
std::atomic<std::int64_t> threadSetupAllocationCount { 0 };
// The stacks of the first allocations from distinct places (told apart by the first return
// address inside the plug-in), the first one first.
constexpr int maxSites = 8;
void* siteFrames[maxSites][maxFrames];
int siteDepth[maxSites];
std::uintptr_t siteKey[maxSites];
std::atomic<int> siteCount { 0 };
std::atomic<bool> sitesBusy { false };

std::atomic<std::int64_t> contendedLockCount { 0 };
std::atomic<std::int64_t> longestWaitNs { 0 };
[[maybe_unused]] std::atomic<bool> waitStackBusy { false };
void* longestWaitFrames[maxFrames];
int longestWaitDepth = 0;

inline bool watching() noexcept { return armedDepth > 0 && ! inHook; }

//==============================================================================
// Who keeps the audio thread from its locks. The locks an armed thread takes are listed
// (their addresses); a hold of one of them by any other thread is timed from its outermost
// lock to its outermost unlock and counted under what the holder named itself doing.

// A thread that has ever been armed is an audio thread: its own holds keep no audio thread
// waiting that the wait figures would not show.
thread_local bool everArmed = false;
thread_local const char* threadActivity = nullptr;

constexpr int maxAudioLocks = 64;
std::atomic<pthread_mutex_t*> audioLocks[maxAudioLocks];
std::atomic<int> audioLockCount { 0 };
// One bit for each listed lock's address: most locks of the process are told apart from
// the listed ones without looking through the list.
std::atomic<std::uint64_t> audioLockBits { 0 };

inline std::uint64_t addressBit (const pthread_mutex_t* mutex) noexcept
{
    return std::uint64_t (1) << (((std::uintptr_t) mutex >> 4) & 63);
}

// The last holds of each listed lock by other threads: when each began and ended and what its
// thread was doing. A wait is put down to what held the lock for most of it (several holds may
// follow each other while the waiting thread is not yet running again, a host restore alone
// taking the lock a dozen times).
struct EndedHold
{
    std::atomic<const char*> activity { nullptr };
    std::atomic<std::int64_t> startNs { 0 }, endNs { 0 };
};
constexpr int endedHoldsKept = 256;
EndedHold endedHolds[maxAudioLocks][endedHoldsKept];
std::atomic<std::uint32_t> nextEndedHold[maxAudioLocks];
std::atomic<bool> audioLocksBusy { false };

[[maybe_unused]] int findAudioLock (pthread_mutex_t* mutex) noexcept
{
    if ((audioLockBits.load (std::memory_order_relaxed) & addressBit (mutex)) == 0)
        return -1;
    const int n = audioLockCount.load (std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (audioLocks[i].load (std::memory_order_relaxed) == mutex)
            return i;
    return -1;
}

/** Lists a lock an armed thread took (only armed threads list, so the spin is short). */
[[maybe_unused]] void listAudioLock (pthread_mutex_t* mutex) noexcept
{
    if (findAudioLock (mutex) >= 0)
        return;
    while (audioLocksBusy.exchange (true, std::memory_order_acquire)) {}
    const int n = audioLockCount.load();
    if (findAudioLock (mutex) < 0 && n < maxAudioLocks)
    {
        audioLocks[n] = mutex;
        for (auto& ended : endedHolds[n])
            ended.endNs = 0;
        audioLockCount.store (n + 1, std::memory_order_release);
        audioLockBits.fetch_or (addressBit (mutex));
    }
    audioLocksBusy.store (false, std::memory_order_release);
}

// Calls the thread made into the allocator and the mutex functions: a hold in which this did
// not move did no work to speak of (a few instructions), however long the clocks say it was.
thread_local std::uint64_t threadSteps = 0;
thread_local pid_t ownThreadId = 0;

/** Whether this thread already holds mutex (a recursive mutex taken again, as a JUCE array
    read under its own lock does inside a hold of that lock): taking it again is no step. */
[[maybe_unused]] bool isReentry (const pthread_mutex_t* mutex) noexcept
{
    if (ownThreadId == 0)
        ownThreadId = (pid_t) syscall (SYS_gettid);
    return mutex->__data.__count > 0 && mutex->__data.__owner == ownThreadId;
}

// The holds of listed locks a thread is in, outermost lock first.
struct Hold
{
    pthread_mutex_t* mutex;
    int slot;
    std::int64_t cpuStartNs, startNs;
    std::uint64_t stepsAtStart;
    const char* activity;
};
constexpr int maxHolds = 8;
thread_local Hold holds[maxHolds];
thread_local int holdCount = 0;

// The holds counted under each activity, and the armed threads' waits for them.
constexpr int maxActivities = 24;
struct ActivityRecord
{
    std::atomic<const char*> name { nullptr };
    std::atomic<std::int64_t> holds { 0 }, longestCpuNs { 0 }, longestNs { 0 }, longestWaitNs { 0 };
    std::atomic<bool> busy { false };
    void* frames[maxFrames];
    int depth = 0;
};
ActivityRecord activities[maxActivities];
std::atomic<const char*> longestWaitHolder { nullptr };

[[maybe_unused]] ActivityRecord* recordFor (const char* name) noexcept
{
    for (auto& r : activities)
    {
        const char* known = r.name.load();
        if (known == nullptr && r.name.compare_exchange_strong (known, name))
            return &r;
        if (known != nullptr && std::strcmp (known, name) == 0)
            return &r;
    }
    return nullptr;
}

[[maybe_unused]] void raiseTo (std::atomic<std::int64_t>& value, std::int64_t candidate) noexcept
{
    auto current = value.load();
    while (candidate > current && ! value.compare_exchange_weak (current, candidate)) {}
}

[[maybe_unused]] std::int64_t threadCpuNs() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (std::int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

[[maybe_unused]] inline void noteAllocation (size_t size) noexcept
{
    ++threadSteps;
    if (size == 0 || ! watching())
        return;
    inHook = true;
    const int depth = backtrace (hookFrames, maxFrames);
    for (int i = 0; i < juce::jmin (depth, 4); ++i)
        if ((std::uintptr_t) hookFrames[i] >= linkerStart && (std::uintptr_t) hookFrames[i] < linkerEnd)
        {
            threadSetupAllocationCount.fetch_add (1, std::memory_order_relaxed);
            inHook = false;
            return;
        }
    std::uintptr_t key = 0;
    bool inPlugin = rangeCount.load() == 0;
    for (int i = 0; i < depth && ! inPlugin; ++i)
        for (int r = 0; r < rangeCount.load(); ++r)
            if ((std::uintptr_t) hookFrames[i] >= rangeStart[r] && (std::uintptr_t) hookFrames[i] < rangeEnd[r])
            {
                inPlugin = true;
                key = (std::uintptr_t) hookFrames[i];
            }
    if (! inPlugin)
    {
        hostAllocationCount.fetch_add (1, std::memory_order_relaxed);
    }
    else
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        if (siteCount.load() < maxSites && ! sitesBusy.exchange (true))
        {
            const int n = siteCount.load();
            bool known = false;
            for (int k = 0; k < n && ! known; ++k)
                known = siteKey[k] == key;
            if (! known)
            {
                std::copy (hookFrames, hookFrames + depth, siteFrames[n]);
                siteDepth[n] = depth;
                siteKey[n] = key;
                siteCount = n + 1;
            }
            sitesBusy = false;
        }
    }
    inHook = false;
}

[[maybe_unused]] std::int64_t monotonicNs() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return (std::int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/** After a thread that was never armed took mutex: the start of a hold when the lock is
    one an armed thread takes and this is its outermost lock (a recursive mutex counts its
    locks in __count). */
[[maybe_unused]] void beginHold (pthread_mutex_t* mutex) noexcept
{
    if (everArmed || inHook || holdCount >= maxHolds || mutex->__data.__count > 1)
        return;
    const int slot = findAudioLock (mutex);
    if (slot < 0)
        return;
    const char* activity = threadActivity != nullptr ? threadActivity : vardexhost::audiothread::unnamedActivity;
    holds[holdCount++] = { mutex, slot, threadCpuNs(), monotonicNs(), threadSteps, activity };
}

/** Keeps a hold that is ending (before the lock is let go) for the waits it ended. */
[[maybe_unused]] void keepEndedHold (int slot, const char* activity, std::int64_t startNs, std::int64_t endNs) noexcept
{
    auto& ended = endedHolds[slot][nextEndedHold[slot].fetch_add (1) % endedHoldsKept];
    ended.endNs = 0; // read as empty until whole
    ended.activity = activity;
    ended.startNs = startNs;
    ended.endNs = endNs;
}

/** What the threads that held the listed lock slot for most of a wait were doing, adding up
    the holds under each name; null when the holds counted cover less than half of the wait
    (the lock was mostly free, the waiting thread not yet running again, or held in a way
    not counted). */
[[maybe_unused]] const char* heldMostOf (int slot, std::int64_t waitStartNs, std::int64_t waitEndNs) noexcept
{
    constexpr int maxNames = 8;
    const char* names[maxNames];
    std::int64_t covered[maxNames];
    int count = 0;
    for (auto& ended : endedHolds[slot])
    {
        const auto end = ended.endNs.load();
        const auto* activity = ended.activity.load();
        const auto overlap = std::min (end, waitEndNs) - std::max (ended.startNs.load(), waitStartNs);
        if (end == 0 || activity == nullptr || overlap <= 0)
            continue;
        int i = 0;
        while (i < count && names[i] != activity)
            ++i;
        if (i == count)
        {
            if (count == maxNames)
                continue;
            names[count] = activity;
            covered[count++] = 0;
        }
        covered[i] += overlap;
    }
    const char* found = nullptr;
    std::int64_t most = 0;
    for (int i = 0; i < count; ++i)
        if (covered[i] > most)
        {
            most = covered[i];
            found = names[i];
        }
    return 2 * most >= waitEndNs - waitStartNs ? found : nullptr;
}

/** A hold that ended: counted under its activity; the one with the most CPU time keeps the
    stack of where the lock was let go (the holder's scope). A hold that did no work (neither
    allocated nor called a mutex function) is never the longest: the thread's CPU clock can
    charge it a time slice that was not its own (a virtual machine whose host preempts it,
    on a kernel that does not account that time as stolen), and a few instructions cannot
    keep the audio thread waiting for a block. */
[[maybe_unused]] void noteHold (const char* activity, std::int64_t cpuNs, std::int64_t ns, bool didWork) noexcept
{
    auto* record = recordFor (activity);
    if (record == nullptr)
        return;
    record->holds.fetch_add (1, std::memory_order_relaxed);
    if (didWork && cpuNs > record->longestCpuNs.load() && ! record->busy.exchange (true))
    {
        inHook = true;
        record->longestCpuNs = cpuNs;
        record->longestNs = ns;
        record->depth = backtrace (record->frames, maxFrames);
        inHook = false;
        record->busy = false;
    }
}

#if ! VARDEX_SANITIZER_OWNS_ALLOCATION
void* allocateOrThrow (size_t size)
{
    noteAllocation (size);
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteAllocation (size);
    if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#endif
} // namespace

#if ! VARDEX_SANITIZER_OWNS_ALLOCATION
extern "C"
{
void* malloc (size_t size)            { noteAllocation (size); return __libc_malloc (size); }
void* calloc (size_t n, size_t size)  { noteAllocation (n * size); return __libc_calloc (n, size); }
void* realloc (void* p, size_t size)  { noteAllocation (size); return __libc_realloc (p, size); }
void free (void* p)                   { __libc_free (p); }
void* memalign (size_t alignment, size_t size) { noteAllocation (size); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { noteAllocation (size); return __libc_memalign (alignment, size); }

int posix_memalign (void** out, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation (size);
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (! isReentry (mutex))
        ++threadSteps;
    if (! watching())
    {
        const int result = vardexRealMutexLock (mutex);
        if (result == 0)
            beginHold (mutex);
        return result;
    }
    listAudioLock (mutex);
    if (vardexRealMutexTrylock (mutex) == 0)
        return 0;

    const int slot = findAudioLock (mutex);
    const auto start = monotonicNs();
    const int result = vardexRealMutexLock (mutex);
    const auto end = monotonicNs();
    const auto waited = end - start;
    const char* heldBy = slot >= 0 ? heldMostOf (slot, start, end) : nullptr;
    if (heldBy == nullptr)
        heldBy = vardexhost::audiothread::noCountedHold;
    contendedLockCount.fetch_add (1, std::memory_order_relaxed);
    if (auto* record = recordFor (heldBy))
        raiseTo (record->longestWaitNs, waited);
    if (waited > longestWaitNs.load() && ! waitStackBusy.exchange (true))
    {
        inHook = true;
        longestWaitNs = waited;
        longestWaitHolder = heldBy;
        longestWaitDepth = backtrace (longestWaitFrames, maxFrames);
        inHook = false;
        waitStackBusy = false;
    }
    return result;
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (! isReentry (mutex))
        ++threadSteps;
    const int result = vardexRealMutexTrylock (mutex);
    if (result == 0 && ! inHook)
    {
        if (armedDepth > 0)
            listAudioLock (mutex);
        else
            beginHold (mutex);
    }
    return result;
}

int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    if (holdCount == 0 || inHook || mutex->__data.__count > 1)
        return vardexRealMutexUnlock (mutex);
    int k = holdCount - 1;
    while (k >= 0 && holds[k].mutex != mutex)
        --k;
    if (k < 0)
        return vardexRealMutexUnlock (mutex);

    const auto hold = holds[k];
    const auto cpuNs = threadCpuNs() - hold.cpuStartNs;
    const auto endNs = monotonicNs();
    const bool didWork = threadSteps != hold.stepsAtStart;
    for (int i = k; i + 1 < holdCount; ++i)
        holds[i] = holds[i + 1];
    --holdCount;
    keepEndedHold (hold.slot, hold.activity, hold.startNs, endNs);
    const int result = vardexRealMutexUnlock (mutex);
    const auto ns = endNs - hold.startNs;
    noteHold (hold.activity, cpuNs, ns, didWork);
    return result;
}
}

void* operator new (size_t size)                                    { return allocateOrThrow (size); }
void* operator new[] (size_t size)                                  { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept    { noteAllocation (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept  { noteAllocation (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a)                { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a)              { return allocateAlignedOrThrow (size, a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { noteAllocation (size); return __libc_memalign ((size_t) a, size == 0 ? 1 : size); }
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { noteAllocation (size); return __libc_memalign ((size_t) a, size == 0 ? 1 : size); }
void operator delete (void* p) noexcept                             { __libc_free (p); }
void operator delete[] (void* p) noexcept                           { __libc_free (p); }
void operator delete (void* p, size_t) noexcept                     { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept                   { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept           { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept         { __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept   { __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept      { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept    { __libc_free (p); }

#endif

namespace vardexhost::audiothread
{
namespace
{
/** Names the return addresses of several stacks with the symbol tables of the files they lie
    in (addr2line reads the plug-in's hidden functions too; one run per file for all the
    stacks); an address it cannot name keeps its file and offset. */
std::vector<juce::StringArray> describeStacks (const std::vector<std::pair<void* const*, int>>& stacks)
{
    struct Frame { juce::String file; juce::String offset; juce::String name; };
    std::vector<std::vector<Frame>> named;
    std::map<juce::String, juce::StringArray> offsetsByFile;
    for (auto& [frames, depth] : stacks)
    {
        auto& stack = named.emplace_back();
        for (int i = 0; i < depth; ++i)
        {
            Dl_info info {};
            Frame f;
            if (dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr)
            {
                f.file = info.dli_fname;
                // A return address points after its call: look one byte back.
                const auto offset = (juce::uint64) ((const char*) frames[i] - (const char*) info.dli_fbase) - 1;
                f.offset = "0x" + juce::String::toHexString ((juce::int64) offset);
                if (info.dli_sname != nullptr)
                    f.name = info.dli_sname;
                offsetsByFile[f.file].add (f.offset);
            }
            stack.push_back (f);
        }
    }

    std::map<juce::String, juce::StringArray> namesByFile;
    for (auto& [file, offsets] : offsetsByFile)
    {
        juce::StringArray command { "addr2line", "-f", "-C", "-e", file };
        command.addArray (offsets);
        juce::String output;
        if (vardextools::runProcess (command, output, 10000, false) == 0)
        {
            const auto lines = juce::StringArray::fromLines (output);
            for (int k = 0; k + 1 < lines.size(); k += 2)
                namesByFile[file].add (lines[k]);
        }
    }

    std::map<juce::String, int> nextName;
    std::vector<juce::StringArray> results;
    for (auto& stack : named)
    {
        auto& result = results.emplace_back();
        bool inMonitor = true;
        for (auto& f : stack)
        {
            juce::String name = f.name;
            if (f.file.isNotEmpty())
            {
                auto& names = namesByFile[f.file];
                const int k = nextName[f.file]++;
                if (k < names.size() && names[k] != "??")
                    name = names[k];
            }
            // Leave out the frames of the watching itself.
            if (inMonitor && (name.contains ("noteAllocation") || name.contains ("allocateOrThrow")
                              || name.contains ("allocateAlignedOrThrow") || name.startsWith ("operator new")
                              || name == "malloc" || name == "calloc" || name == "realloc" || name == "memalign"
                              || name == "aligned_alloc" || name == "posix_memalign" || name == "pthread_mutex_lock"
                              || name == "pthread_mutex_unlock" || name.contains ("noteHold")))
                continue;
            inMonitor = false;
            if (name.isEmpty())
                name = f.offset.isNotEmpty() ? f.offset : "??";
            result.add (name + " (" + juce::File (f.file).getFileName() + ")");
        }
    }
    return results;
}

juce::StringArray describe (void* const* frames, int depth)
{
    return describeStacks ({ { frames, depth } }).front();
}
} // namespace

bool isWatching() noexcept { return ! VARDEX_SANITIZER_OWNS_ALLOCATION; }

void prepare()
{
    void* frames[4];
    backtrace (frames, 4);

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*) -> int
    {
        if (info->dlpi_name == nullptr || std::string (info->dlpi_name).find ("/ld-linux") == std::string::npos)
            return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD)
            {
                const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                const auto end = start + info->dlpi_phdr[i].p_memsz;
                linkerStart = linkerStart == 0 ? start : std::min (linkerStart, (std::uintptr_t) start);
                linkerEnd = std::max (linkerEnd, (std::uintptr_t) end);
            }
        return 1;
    }, nullptr);
}

void watchPlugin (const juce::String& pluginPath)
{
    struct Search { std::string prefix; int found = 0; };
    auto canonical = [] (const char* path)
    {
        char resolved[PATH_MAX];
        return std::string (realpath (path, resolved) != nullptr ? resolved : path);
    };
    Search search { canonical (pluginPath.toRawUTF8()) };
    rangeCount = 0;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) -> int
    {
        auto& s = *static_cast<Search*> (data);
        if (info->dlpi_name == nullptr)
            return 0;
        char resolved[PATH_MAX];
        const std::string path (realpath (info->dlpi_name, resolved) != nullptr ? resolved : info->dlpi_name);
        if (path.compare (0, s.prefix.size(), s.prefix) != 0)
            return 0;
        for (int i = 0; i < info->dlpi_phnum && s.found < maxRanges; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD)
            {
                rangeStart[s.found] = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                rangeEnd[s.found] = rangeStart[s.found] + info->dlpi_phdr[i].p_memsz;
                ++s.found;
            }
        return 0;
    }, &search);
    rangeCount = search.found;
}

Armed::Armed() noexcept
{
    ++armedDepth;
    everArmed = true;
}
Armed::~Armed() noexcept { --armedDepth; }

std::int64_t allocations() noexcept { return allocationCount.load(); }
std::int64_t hostAllocations() noexcept { return hostAllocationCount.load(); }
std::int64_t threadSetupAllocations() noexcept { return threadSetupAllocationCount.load(); }
double longestLockWaitMs() noexcept { return (double) longestWaitNs.load() * 1.0e-6; }
std::int64_t contendedLocks() noexcept { return contendedLockCount.load(); }

const char* const unnamedActivity = "another thread";
const char* const noCountedHold = "no hold counted";

Activity::Activity (const char* name) noexcept : previous (threadActivity) { threadActivity = name; }
Activity::~Activity() noexcept { threadActivity = previous; }

juce::Array<LockHolds> lockHolds()
{
    juce::Array<LockHolds> result;
    std::vector<std::pair<void* const*, int>> stacks;
    for (auto& record : activities)
    {
        const char* name = record.name.load();
        if (name == nullptr)
            break;
        LockHolds h;
        h.activity = name;
        h.holds = record.holds.load();
        h.longestCpuMs = (double) record.longestCpuNs.load() * 1.0e-6;
        h.longestMs = (double) record.longestNs.load() * 1.0e-6;
        h.longestWaitMs = (double) record.longestWaitNs.load() * 1.0e-6;
        result.add (h);
        stacks.push_back ({ record.frames, record.depth });
    }
    const auto described = describeStacks (stacks);
    for (int i = 0; i < result.size(); ++i)
        result.getReference (i).stack = described[(size_t) i];
    return result;
}

juce::String longestLockWaitHolder()
{
    const char* name = longestWaitHolder.load();
    return longestWaitNs.load() > 0 && name != nullptr ? juce::String (name) : juce::String();
}

void reset() noexcept
{
    allocationCount = 0;
    hostAllocationCount = 0;
    threadSetupAllocationCount = 0;
    siteCount = 0;
    contendedLockCount = 0;
    longestWaitNs = 0;
    longestWaitDepth = 0;
    longestWaitHolder = nullptr;
    for (auto& record : activities)
    {
        record.holds = 0;
        record.longestCpuNs = 0;
        record.longestNs = 0;
        record.longestWaitNs = 0;
        record.depth = 0;
        record.name = nullptr;
    }
}

juce::StringArray firstAllocationStack()
{
    return siteCount.load() > 0 ? describe (siteFrames[0], siteDepth[0]) : juce::StringArray();
}

juce::Array<juce::StringArray> allocationSites()
{
    juce::Array<juce::StringArray> sites;
    for (int k = 0; k < siteCount.load(); ++k)
        sites.add (describe (siteFrames[k], siteDepth[k]));
    return sites;
}

juce::StringArray longestLockWaitStack()
{
    return longestWaitNs.load() > 0 ? describe (longestWaitFrames, longestWaitDepth) : juce::StringArray();
}

double threadCpuMs() noexcept
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec * 1.0e-6;
}

juce::var BlockTimes::summary() const
{
    auto sorted = times;
    std::sort (sorted.begin(), sorted.end());
    auto at = [&] (double fraction) -> double
    {
        if (sorted.empty())
            return 0.0;
        // The smallest time that at least this fraction of the blocks stay at or under.
        const auto rank = (size_t) std::ceil (fraction * (double) sorted.size());
        return (double) sorted[juce::jlimit ((size_t) 0, sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
    };
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("median", at (0.5));
    obj->setProperty ("p99", at (0.99));
    obj->setProperty ("max", sorted.empty() ? 0.0 : (double) sorted.back());
    obj->setProperty ("blocks", (juce::int64) sorted.size());
    return juce::var (obj);
}

void WatchedProcess::start (double sampleRate) noexcept
{
    position = 0;
    warmupSamples = (juce::int64) std::llround (warmupSeconds * sampleRate);
}

void WatchedProcess::process (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (position < warmupSamples)
    {
        plugin.processBlock (buffer, midi);
    }
    else
    {
        const Armed armed;
        const double startMs = threadCpuMs();
        plugin.processBlock (buffer, midi);
        times.add (threadCpuMs() - startMs);
    }
    position += buffer.getNumSamples();
}

void WatchedProcess::addFigures (juce::DynamicObject& figures) const
{
    figures.setProperty ("warmup", warmupSeconds);
    figures.setProperty ("blockMs", times.summary());
    figures.setProperty ("audioThreadAllocations", (juce::int64) allocations());
    figures.setProperty ("allocationsWatched", isWatching());
    figures.setProperty ("hostAllocations", (juce::int64) hostAllocations());
    figures.setProperty ("threadSetupAllocations", (juce::int64) threadSetupAllocations());
    juce::Array<juce::var> stack;
    for (auto& frame : firstAllocationStack())
        stack.add (frame);
    if (! stack.isEmpty())
        figures.setProperty ("firstAllocationStack", stack);
}
} // namespace vardexhost::audiothread
