#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "core/JobPool.h"
#include <atomic>
#include <functional>
#include <memory>

/** How a multi-sample instrument spreads its zones over the keyboard. */
struct SampleZoneLayout
{
    int lowestNote = 24;
    int notesPerZone = 3;
    int unused = 0;
};

/** The one sample or multi-sample instrument that the voices' sample players read.

    Loads run on a thread pool that the source creates on first use. A load decodes
    into new buffers and swaps them in only when it succeeds, while holding the owner's
    callback lock (the lock the host's audio callback runs under), so a voice never
    reads a buffer that is being replaced. A background load suspends the owner's
    processing when it is requested and the newest request resumes it when it ends,
    whatever the outcome, one that no thread could take included. Only the newest request
    is carried out. */
class SampleSource
{
public:
    SampleSource();
    ~SampleSource();

    /** The processor whose processing is suspended during background loads. */
    void setProcessor (juce::AudioProcessor* owner) noexcept { processor = owner; }

    /** What a single-sample request whose file cannot be read leaves for the voices: a
        musician's choice keeps the sample that plays; a restored state that names the file
        plays nothing rather than the sample of whatever was there before. */
    enum class IfUnreadable { keepWhatPlays, playNothing };

    /** Loads one audio file (".wav", ".calvet", ".aiff", ".calvetx"); async runs it on
        the pool, otherwise on the calling thread. Returns the request's number (see
        getNewestRequest), or 0 for a path where nothing exists, which does nothing. */
    juce::uint32 loadSample (const juce::String& path, bool async,
                             IfUnreadable ifUnreadable = IfUnreadable::keepWhatPlays);
    /** Loads every numbered ".calvetx"/".calvet" file of a folder as an instrument, in the
        background. A zone file is read only when no level of its path below base is a link
        that leads out of base or nowhere (SampleLocation::staysInside); base is the folder
        whose own links are trusted: the sound packs' folder for the content folder's
        instruments, the folder itself when none is given. */
    void loadMultiSample (const juce::String& folder, SampleZoneLayout layout, const juce::File& base = {});

    /** The zone that plays a note, or null when there are none. */
    SampleSource* getZone (int note) const noexcept;

    /** Stops the loads and frees the sample and the zones; the pool is destroyed after
        the owner's callback lock is released, so a running job never waits on it. */
    void clear();

    /** The number of the newest request: every load, instrument load and clear makes a new
        one, and only the newest is carried out. */
    juce::uint32 getNewestRequest() const noexcept { return requestGeneration.load(); }
    /** The number of the last single-sample request whose audio became the record: a request
        whose file could not be read, or that a newer one overtook, never gets here. Requests
        are numbered under the lock that audio comes in under, so once a request has been made
        (its call has returned) every older one's audio is in already or never will be: what
        this gives then for an older request is final. */
    juce::uint32 getLoadedRequest() const noexcept { return loadedRequest.load(); }

    /** Called on the loading thread, outside every lock, each time a background single-sample
        request ends, whether it loaded or not (compare getLoadedRequest with its number). Set
        once, before the first load; it must not wait for anything the caller of a load holds. */
    void setLoadEndedCallback (std::function<void()> callback) { loadEnded = std::move (callback); }

    /** Waits until no load is queued or running (tests and shut-down). */
    bool waitForLoads (int timeoutMs);

    /** Root-note-relative playback factor: sample rate / frequency of the root note x 440 x 2. */
    double getRateFactor() const noexcept;

    // The record the voices read; replaced only under the owner's callback lock.
    std::unique_ptr<juce::AudioBuffer<float>> sample;
    double sampleRate = 44100.0;
    double rootNote = 60.0;
    int length = 0;
    int lowestNote = 24;
    int notesPerZone = 3;
    juce::String path;
    std::atomic<bool> multiSample { false };
    std::atomic<bool> loading { false };
    std::atomic<float> progress { 1.0f };
    int loopStart = 0;
    int loopEnd = 0;
    juce::OwnedArray<SampleSource> zones;

    /** Longest stretch of a file that plays. */
    static constexpr double maximumSeconds = 60.0;

    /** Loop points from a file's metadata, clamped into a sample of the given length;
        missing or unusable points loop over the whole sample. */
    static juce::Range<int> clampLoop (int length, int start, int end, bool hasStart, bool hasEnd) noexcept;

    /** The file number that places a zone: the integer at the start of the name, 0 without one. */
    static int zoneNumberOf (const juce::File& file);

    /** For tests: called before every chunk that a load decodes, on the loading thread, with
        the stop check of that load. Set while no load runs. */
    static void setDecodeStepHook (std::function<void (const std::function<bool()>& shouldStop)> hook);

private:
    friend class SampleSourceJob;
    friend class SampleLoadJob;
    friend class MultiSampleLoadJob;

    struct Decoded
    {
        std::unique_ptr<juce::AudioBuffer<float>> buffer;
        double sampleRate = 44100.0;
        int length = 0;
        int loopStart = 0, loopEnd = 0;
    };

    /** Decodes a file into new buffers; null buffer on failure. Stops early when asked to. */
    static Decoded decode (const juce::String& path, const std::function<bool()>& shouldStop);

    /** A new request's number, taken under the lock a load's audio comes in under (the
        owner's callback lock): an older request that has found itself the newest there has
        also made its audio the record before the number moves on. */
    juce::uint32 makeRequest();
    juce::uint32 loadInline (const juce::String& path, IfUnreadable ifUnreadable);
    /** Makes decoded audio the record (a failed decode leaves it as it is, and gives false);
        with the callback lock held, or on a zone no voice reads yet. */
    bool take (Decoded& decoded);
    /** Takes a decode's outcome as take does; a failed one that must leave nothing playing
        empties the record instead, handing what it held to the arguments to be freed outside
        the lock. With the callback lock held. */
    bool takeOrLetGo (Decoded& decoded, IfUnreadable ifUnreadable,
                      std::unique_ptr<juce::AudioBuffer<float>>& oldSample, juce::OwnedArray<SampleSource>& oldZones);
    calvet::JobPool& getPool();
    void requestSuspension();
    /** Runs a change of the record while the audio callback cannot run; false when
        the job was told to stop before it could. */
    bool applyWhileCallbackIsOut (const std::function<void()>& change, const std::function<bool()>& shouldStop);
    void finishRequest (juce::uint32 generation);
    /** Ends a background request that no thread could take. */
    void endUnstartedRequest (juce::uint32 generation);

    juce::AudioProcessor* processor = nullptr;
    juce::File zoneBase; // the base of the newest instrument request's zone check
    juce::CriticalSection lock;
    std::unique_ptr<calvet::JobPool> pool;
    std::atomic<juce::uint32> requestGeneration { 0 };
    std::atomic<juce::uint32> loadedRequest { 0 };
    std::function<void()> loadEnded;
    std::atomic<bool> suspendedForLoad { false };

    JUCE_DECLARE_NON_COPYABLE (SampleSource)
};
