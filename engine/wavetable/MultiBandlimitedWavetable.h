#pragma once

#include "engine/wavetable/BandlimitedWavetable.h"
#include "core/JobPool.h"
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace calvet
{

/** Orders files by their names without extension in natural order ("2" before "10"). */
int FileNameWithoutExtensionComparator (const juce::File& a, const juce::File& b);

/** The wavetable that an oscillator plays: an ordered list of 4096-sample band-limited
    frames, loaded from a "<name>.wt" folder of single-cycle ".wav" files (frames in natural
    order of their file names) or rebuilt from edited frame arrays of 2048 values.

    Loads run synchronously on the caller's thread or in the background on the table's own
    one-thread pool. A background load builds its frames aside, suspends the owner's audio
    callback while it works, swaps the new frames in under the frame lock and tells the
    listeners while the message thread is held; the old frames are deleted afterwards.
    A request made while a load runs stops that load and is carried out next; only the
    newest request is kept. A request names its folder as the stored path as soon as it is
    taken on, so a save names the table the patch asked for whether it loads or not (a
    folder outside the table's folder leaves the stored path as it was); cancelling the
    loads on their way goes back to the stored path from before them. The display name
    changes only when new frames are in place. A load that finds no folder or no frames, or
    no memory for them, keeps the old frames and marks the name "-MISSING". The background
    load reads a folder exactly as the synchronous one does. A background request that no
    thread can take (the system refuses one, or memory runs short) fails at once: the frames
    and the name shown stay, the stored path stays the one asked for (as after any failed
    load), and the next request tries again. A folder gives at most
    inputlimits::maxWavetableFrames frames, the first in natural order. */
class MultiBandlimitedWavetable : public Wavetable
{
public:
    static constexpr int frameLength = 4096;

    explicit MultiBandlimitedWavetable (const juce::String& id);
    ~MultiBandlimitedWavetable() override;

    void copyFrom (const Wavetable& other) override;
    void loadByName (const juce::String& name, bool async = false) override;
    Wavetable* getFrame (int index) override;
    int getNumFrames() const override;
    Wavetable* addFrame() override;
    void setNumFrames (int n) override;
    void clearFrames() override;
    void removeFrame (int index) override;
    void setEdited (bool shouldBeEdited) noexcept override;

    /** Rebuilds the frames from the user's edited frame arrays (see setFromFrameArrays). The
        arrays are copied on the calling thread, so a background rebuild never reads them
        while a state load rewrites them. */
    void setFromWaves (MultiFloatArrayParameter& arrays, bool async) override;

protected:
    /** Loads a ".wt" folder (extension in any case) inside the table's folder. */
    void loadFile (const juce::File& folder, bool async) override;
    /** The folder the table shows is not loaded again, unless its frames were edited or
        rebuilt since, or another load is still on its way. */
    bool holdsAlready (const juce::File& folder) const override;
    /** Also drops the loads still on their way: the newest request is the table's, even one
        that finds nothing. A state saved right after a restore (a host that saves a project
        as soon as it opened it) so names the table the state named, not the one still
        playing until the load ends. */
    void acceptRequest (const std::optional<juce::String>& askedPath) override;
    void markMissing (const juce::String& name) override;

public:

    /** Rebuilds the frames from edited frame arrays (each of 2048 values), named z1000, z1001, ...
        The display name becomes empty. An empty list changes nothing. */
    void setFromFrameArrays (std::vector<std::vector<float>> arrays, bool async);

    /** Drops a pending background request and stops the running one: the table keeps its
        frames, and its stored path goes back to what it was before the folder requests on
        their way. */
    void cancelBackgroundLoad();

    /** For tests: called on the thread that built a frame, once the frame counts as built and
        before the progress shows it; framesBuilt is how many count so far (1, 2, ...), in the
        order the frames were counted. Set while no load runs. */
    void setFrameCountedHook (std::function<void (int framesBuilt)> hook) { frameCountedHook = std::move (hook); }

    /** True while a background request waits or runs. */
    bool isLoading() const;

    /** True while the frames are those of the folder the display name names: false for
        frames rebuilt from arrays, drawn on, added or removed. */
    bool holdsFolderFrames() const noexcept { return framesFromShownFolder.load(); }

    /** Copies the sample storage pointer of every frame, under the frame lock. */
    void getFramePointers (juce::Array<float*>& destination) const;

    const juce::CriticalSection& getFrameLock() const noexcept { return frameLock; }

    /** Bytes of sample storage held by the frames. */
    size_t getStorageBytes() const;

    /** How building a new frame list ended: failed when memory ran out or the work threw
        anything else (the table keeps the frames it had). */
    enum class BuildResult { built, stopped, failed };

    /** The background job: runs the newest request, then hands over to a fresh job when
        another request arrived meanwhile. */
    class SamplesLoader : public PoolJob
    {
    public:
        explicit SamplesLoader (MultiBandlimitedWavetable& owner);
        void run() override;

    private:
        MultiBandlimitedWavetable& table;
    };

private:
    struct Request
    {
        bool fromArrays = false;
        juce::String path;
        std::vector<std::vector<float>> arrays;
    };

    using FrameList = juce::OwnedArray<BandlimitedWavetable>;

    void queue (Request request);
    /** Hands the pending request to a fresh job (requestLock held); without a thread for it,
        ends the request as a failed load. */
    void startLoader();
    void runNextRequest (SamplesLoader& job);
    void loadFolderInBackground (const Request& request, SamplesLoader& job);
    /** Drops the pending request and stops the running one (requestLock held). */
    void dropRequests();
    /** Called by a background job before it changes the table: false when the job was told
        to stop (its request was cancelled or superseded), else the request is done with and
        cancelling no longer goes back from its stored path. */
    bool settleRequest (SamplesLoader& job);
    void rebuildFromArraysInBackground (const std::vector<std::vector<float>>& arrays, SamplesLoader& job);
    /** Back to idle: progress 1, not busy, processing resumed. */
    void finishLoad();
    BuildResult buildFramesFromFolder (const juce::File& folder, FrameList& newFrames, juce::StringArray& newNames,
                                       const std::function<bool()>& shouldStop);
    BuildResult buildFramesFromArrays (const std::vector<std::vector<float>>& arrays, FrameList& newFrames,
                                       juce::StringArray& newNames, const std::function<bool()>& shouldStop);
    /** total new frames, frame i named nameOf (i) and filled by fill (frame, i). */
    BuildResult buildFrames (int total, const std::function<juce::String (int)>& nameOf,
                             const std::function<void (BandlimitedWavetable&, int)>& fill, FrameList& newFrames,
                             juce::StringArray& newNames, const std::function<bool()>& shouldStop);
    /** Swaps the new frames in; fromFolder tells whether they are the frames of the folder
        the display name and stored path name (false for frames rebuilt from arrays). */
    void swapIn (FrameList& newFrames, juce::StringArray& newNames, bool fromFolder);
    std::unique_ptr<BandlimitedWavetable> makeFrame() const;

    mutable juce::CriticalSection frameLock;
    FrameList frames;
    // True while the frames are exactly those of the folder the display name names: a
    // drawing, an added or removed frame or frames rebuilt from arrays make a reload of that
    // folder a real change.
    std::atomic<bool> framesFromShownFolder { false };

    mutable juce::CriticalSection requestLock;
    std::optional<Request> pending;
    SamplesLoader* activeJob = nullptr;
    bool activeJobHasRequest = false;
    // While a folder request is on its way in the background (pending or running, neither
    // cancelled, superseded nor done with), the stored path from before the first of them:
    // a cancel goes back to it, as does a rebuild from arrays that supersedes them.
    bool folderRequestOnItsWay = false;
    juce::String pathBeforeRequests;
    std::function<void (int)> frameCountedHook;
    bool jobScheduled = false;
    bool shuttingDown = false;
    bool suspendedByJob = false; // touched only by the running job

    JobPool pool { "Wavetable loader", 1 };

    JUCE_DECLARE_NON_COPYABLE (MultiBandlimitedWavetable)
};

} // namespace calvet
