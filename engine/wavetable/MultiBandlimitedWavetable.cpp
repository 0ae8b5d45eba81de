#include "engine/wavetable/MultiBandlimitedWavetable.h"
#include "core/MultiFloatArrayParameter.h"
#include "core/InputLimits.h"
#include "core/ThreadStart.h"
#include "core/Utilities.h"
#include <atomic>
#include <thread>

namespace calvet
{

int FileNameWithoutExtensionComparator (const juce::File& a, const juce::File& b)
{
    return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
}

namespace
{
    /** The folder's frame files that isAllowed accepts, in natural order of their names, at
        most limit of them: the first ones in that order. The listing never holds more than
        limit + 1 files, however many the folder has; files whose names compare equal keep the
        order the folder lists them in, as a stable sort of the whole listing would. */
    juce::Array<juce::File> listFrameFiles (const juce::File& folder, int limit,
                                            const std::function<bool (const juce::File&)>& isAllowed)
    {
        juce::Array<juce::File> files;
        if (limit <= 0)
            return files;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wav", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (files.size() == limit && FileNameWithoutExtensionComparator (file, files.getLast()) >= 0)
                continue;
            if (! isAllowed (file))
                continue;

            // After every file that does not sort after it.
            int low = 0, high = files.size();
            while (low < high)
            {
                const int middle = (low + high) / 2;
                if (FileNameWithoutExtensionComparator (file, files.getReference (middle)) < 0)
                    high = middle;
                else
                    low = middle + 1;
            }
            files.insert (low, file);

            if (files.size() > limit)
                files.removeLast();
        }
        return files;
    }

    bool isWavetableFolder (const juce::File& folder)
    {
        return folder.isDirectory() && folder.getFileExtension().equalsIgnoreCase (".wt");
    }

    /** Runs work (i) for every i below count on this thread and up to seven helpers, each
        taking the next index; once shouldStop() turns true no further index is started.
        Says whether every index was worked, or it stopped early, or a work item ran out
        of memory or threw anything else (which stops the rest). Each frame is built by one
        thread alone and all helpers are joined before the frames are used. */
    MultiBandlimitedWavetable::BuildResult forEachInParallel (int count, const std::function<void (int)>& work,
                                                              const std::function<bool()>& shouldStop)
    {
        std::atomic<int> next { 0 };
        std::atomic<bool> stopped { false }, failed { false };
        auto run = [&]
        {
            // Memory running out, or anything else a frame throws, ends the build (never the
            // process, which an exception leaving a helper thread would end): the caller keeps
            // the frames it had.
            try
            {
                for (int i = next.fetch_add (1); i < count; i = next.fetch_add (1))
                {
                    if (stopped.load() || shouldStop())
                    {
                        stopped.store (true);
                        return;
                    }
                    work (i);
                }
            }
            catch (...)
            {
                failed.store (true);
                stopped.store (true);
            }
        };

        // Only the cores the process may run on: more threads than those would take turns
        // on them and only add switching.
        const int cores = usableCores();
        const int helpers = juce::jlimit (0, 7, juce::jmin (count, cores) - 1);
        std::vector<std::thread> threads;
        try
        {
            // Room for every helper first, so that a started one is never dropped unjoined.
            threads.reserve ((size_t) helpers);
            for (int h = 0; h < helpers; ++h)
                threads.push_back (startWorkerThread (run));
        }
        catch (...)
        {
            // A helper that cannot be started (the system refuses one, or memory runs short)
            // leaves its share to the threads there are, this one at least.
        }
        run();
        for (auto& thread : threads)
            thread.join();

        if (failed.load())
            return MultiBandlimitedWavetable::BuildResult::failed;
        return stopped.load() ? MultiBandlimitedWavetable::BuildResult::stopped
                              : MultiBandlimitedWavetable::BuildResult::built;
    }

    /** The wave a table plays until a file gives it frames: a band-limited sawtooth, so an
        instrument whose wavetable is missing (no content folder yet, a moved or empty
        folder) still sounds. Built once per process and shared by every new table. */
    const BandlimitedWavetable& builtInFrame()
    {
        static const auto frame = []
        {
            constexpr int length = MultiBandlimitedWavetable::frameLength;
            auto wave = std::make_unique<BandlimitedWavetable> (length, BandlimitedWavetable::numBandlimitedTables, true);
            std::vector<float> cycle ((size_t) length);
            for (int i = 0; i < length; ++i)
                cycle[(size_t) i] = 1.0f - 2.0f * (float) i / (float) length;
            wave->setData (cycle.data(), length);
            return wave;
        }();
        return *frame;
    }
}

//==============================================================================
MultiBandlimitedWavetable::SamplesLoader::SamplesLoader (MultiBandlimitedWavetable& owner)
    : PoolJob ("SampleLoader"), table (owner)
{
}

void MultiBandlimitedWavetable::SamplesLoader::run()
{
    table.runNextRequest (*this);
}

//==============================================================================
MultiBandlimitedWavetable::MultiBandlimitedWavetable (const juce::String& newId)
    : Wavetable (newId, 1)
{
    length = frameLength;
    multiFrame = true;
    auto first = makeFrame();
    first->copyFrom (builtInFrame());
    first->setFolder (getFolder());
    frames.add (std::move (first));
}

MultiBandlimitedWavetable::~MultiBandlimitedWavetable()
{
    {
        const juce::ScopedLock sl (requestLock);
        shuttingDown = true;
        pending.reset();
    }
    // The load job checks for the exit request between frames, so it ends; it is waited for
    // however long a busy machine takes.
    pool.removeAllJobs (true);
}

std::unique_ptr<BandlimitedWavetable> MultiBandlimitedWavetable::makeFrame() const
{
    // Frames share their tables with every other frame of the same cycle in the process.
    auto frame = std::make_unique<BandlimitedWavetable> (id, length, BandlimitedWavetable::numBandlimitedTables, true);
    frame->setFolder (getFolder());
    return frame;
}

void MultiBandlimitedWavetable::copyFrom (const Wavetable& other)
{
    multiFrame = other.isMultiFrame();
    setDisplayName (other.getDisplayName());
    setFolder (other.getFolder());
    setNames (other.getNames());

    FrameList copies;
    auto& source = const_cast<Wavetable&> (other);
    for (int i = 0; i < source.getNumFrames(); ++i)
        if (auto* frame = source.getFrame (i))
        {
            auto copy = makeFrame();
            copy->copyFrom (*frame);
            copies.add (std::move (copy));
        }

    frameCount = copies.size();
    framesFromShownFolder.store (false);
    const juce::ScopedLock sl (frameLock);
    frames.swapWith (copies);
}

//==============================================================================
void MultiBandlimitedWavetable::loadByName (const juce::String& name, bool async)
{
    if (edited.load())
        return;

    const auto path = juce::File (getFolder()).getChildFile (name + ".wt");
    const bool suspended = ! async && suspendOwner();
    loadFromFile (path, async);
    resumeOwner (suspended);
}

void MultiBandlimitedWavetable::acceptRequest (const std::optional<juce::String>& askedPath)
{
    const juce::ScopedLock sl (requestLock);
    // Cancelling the requests on their way goes back to the path from before the first of them.
    if (! folderRequestOnItsWay)
        pathBeforeRequests = Wavetable::getRelativePath();
    // A load of an earlier request still on its way would otherwise put its table, and its
    // name, in place of the one this request named.
    dropRequests();
    Wavetable::acceptRequest (askedPath);
}

void MultiBandlimitedWavetable::markMissing (const juce::String& name)
{
    setDisplayName (name + "-MISSING");
    {
        const juce::ScopedLock sl (textLock);
        names.add ("Empty");
    }
    missing.store (true);
    progress.store (1.0f);
    sendChangeMessage();
}

bool MultiBandlimitedWavetable::holdsAlready (const juce::File& folderToLoad) const
{
    // A table is not reloaded from the folder it already shows, but edited frames or a
    // load still on its way are not what that folder holds, and a table of the same name in
    // another pack (or category) is another table.
    return isWavetableFolder (folderToLoad) && isInsideFolder (folderToLoad) && framesFromShownFolder.load()
           && ! isLoading() && folderToLoad.getFileNameWithoutExtension() == getDisplayName()
           && storedFormOf (folderToLoad) == getRelativePath();
}

void MultiBandlimitedWavetable::loadFile (const juce::File& folderToLoad, bool async)
{
    // The request was taken on (acceptRequest): the stored path names what it asked for,
    // and older requests on their way are dropped, whatever happens below.
    if (! isWavetableFolder (folderToLoad) || ! isInsideFolder (folderToLoad))
    {
        markMissing (folderToLoad.getFileNameWithoutExtension());
        return;
    }

    if (async)
    {
        Request request;
        request.path = folderToLoad.getFullPathName();
        queue (std::move (request));
        return;
    }

    const bool suspended = suspendOwner();

    FrameList newFrames;
    juce::StringArray newNames;
    const auto result = buildFramesFromFolder (folderToLoad, newFrames, newNames, [] { return false; });

    // No frames, or no memory for them: the table keeps the frames it has.
    if (result != BuildResult::built || newFrames.isEmpty())
    {
        resumeOwner (suspended);
        markMissing (folderToLoad.getFileNameWithoutExtension());
        return;
    }

    setDisplayName (folderToLoad.getFileNameWithoutExtension());
    {
        const BetweenBlocks gap (*this);
        swapIn (newFrames, newNames, true);
        sendChangeMessage();
    }
    resumeOwner (suspended);
    // newFrames now holds the old frames: deleted here, after the listeners let go of them.
}

MultiBandlimitedWavetable::BuildResult MultiBandlimitedWavetable::buildFramesFromFolder (
    const juce::File& folderToLoad, FrameList& newFrames, juce::StringArray& newNames,
    const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> files;
    try
    {
        // A frame file that is a link leading out of the content folder is no frame of the
        // table: it is left out, as a stored path leading there is.
        files = listFrameFiles (folderToLoad, inputlimits::maxWavetableFrames,
                                [this] (const juce::File& file) { return isInsideFolder (file); });
    }
    catch (...)
    {
        return BuildResult::failed;
    }

    // Frames band-limit independently (a frame shared with another table costs only its read).
    return buildFrames (files.size(), [&files] (int i) { return files.getReference (i).getFileNameWithoutExtension(); },
                        [&files] (BandlimitedWavetable& frame, int i) { frame.loadFromFile (files.getReference (i)); },
                        newFrames, newNames, shouldStop);
}

MultiBandlimitedWavetable::BuildResult MultiBandlimitedWavetable::buildFramesFromArrays (
    const std::vector<std::vector<float>>& arrays, FrameList& newFrames, juce::StringArray& newNames,
    const std::function<bool()>& shouldStop)
{
    return buildFrames ((int) arrays.size(), [] (int i) { return "z" + juce::String (1000 + i); },
                        [&arrays] (BandlimitedWavetable& frame, int i)
                        {
                            const auto& array = arrays[(size_t) i];
                            frame.setData (array.data(), (int) array.size());
                        },
                        newFrames, newNames, shouldStop);
}

/** Makes the frames and their names, then fills them on several threads (see forEachInParallel). */
MultiBandlimitedWavetable::BuildResult MultiBandlimitedWavetable::buildFrames (
    int total, const std::function<juce::String (int)>& nameOf, const std::function<void (BandlimitedWavetable&, int)>& fill,
    FrameList& newFrames, juce::StringArray& newNames, const std::function<bool()>& shouldStop)
{
    try
    {
        newFrames.ensureStorageAllocated (juce::jmax (100, total));
        newNames.ensureStorageAllocated (juce::jmax (100, total));
        for (int i = 0; i < total; ++i)
        {
            newFrames.add (makeFrame());
            newNames.add (nameOf (i));
        }
    }
    catch (...)
    {
        newFrames.clear();
        newNames.clear();
        return BuildResult::failed;
    }

    std::atomic<int> done { 0 };
    if (total > 0)
        progress.store (0.0f);
    return forEachInParallel (total, [&] (int i)
    {
        fill (*newFrames.getUnchecked (i), i);
        const int counted = done.fetch_add (1) + 1;
        if (frameCountedHook)
            frameCountedHook (counted);

        // Helpers may finish their frames and get here in another order: the progress shown
        // only ever moves forward.
        const float reached = (float) counted / (float) total;
        for (auto shown = progress.load(); shown < reached && ! progress.compare_exchange_weak (shown, reached);)
        {
        }
    }, shouldStop);
}

void MultiBandlimitedWavetable::swapIn (FrameList& newFrames, juce::StringArray& newNames, bool fromFolder)
{
    {
        const juce::ScopedLock sl (frameLock);
        frames.swapWith (newFrames);
    }
    {
        const juce::ScopedLock sl (textLock);
        names.swapWith (newNames);
    }
    frameCount = frames.size();
    missing.store (false);
    framesFromShownFolder.store (fromFolder);
}

//==============================================================================
void MultiBandlimitedWavetable::queue (Request request)
{
    const juce::ScopedLock sl (requestLock);
    if (shuttingDown)
        return;

    // A rebuild from arrays keeps the table's own stored path, not that of a folder it supersedes.
    if (request.fromArrays && folderRequestOnItsWay)
        keepStoredPath (pathBeforeRequests);
    folderRequestOnItsWay = ! request.fromArrays;

    pending = std::move (request);

    if (jobScheduled)
    {
        // The running load is out of date: stop it; its job hands the newest request to a fresh job.
        if (activeJob != nullptr && activeJobHasRequest)
            activeJob->signalJobShouldExit();
        return;
    }

    startLoader();
}

void MultiBandlimitedWavetable::startLoader()
{
    bool started = false;
    try
    {
        started = pool.addJob (new SamplesLoader (*this), true);
    }
    catch (...)
    {
        // No memory for the job itself: as if no thread could take it.
    }

    // A request that no thread can take (the system refused one, or memory ran short) fails
    // at once: the frames stay, the stored path stays the one asked for, as after any failed
    // load, and the next request tries again.
    jobScheduled = started;
    if (! started)
    {
        pending.reset();
        folderRequestOnItsWay = false;
    }
}

void MultiBandlimitedWavetable::cancelBackgroundLoad()
{
    const juce::ScopedLock sl (requestLock);
    if (folderRequestOnItsWay)
        keepStoredPath (pathBeforeRequests);
    dropRequests();
}

void MultiBandlimitedWavetable::dropRequests()
{
    pending.reset();
    folderRequestOnItsWay = false;
    if (activeJob != nullptr && activeJobHasRequest)
        activeJob->signalJobShouldExit();
}

bool MultiBandlimitedWavetable::settleRequest (SamplesLoader& job)
{
    const juce::ScopedLock sl (requestLock);
    if (job.shouldExit())
        return false;
    folderRequestOnItsWay = false;
    return true;
}

bool MultiBandlimitedWavetable::isLoading() const
{
    const juce::ScopedLock sl (requestLock);
    return jobScheduled;
}

void MultiBandlimitedWavetable::runNextRequest (SamplesLoader& job)
{
    Request request;
    {
        const juce::ScopedLock sl (requestLock);
        if (shuttingDown || ! pending.has_value())
        {
            jobScheduled = false;
            activeJob = nullptr;
            return;
        }

        request = std::move (*pending);
        pending.reset();
        activeJob = &job;
        activeJobHasRequest = true;
    }

    // The loads report what they can fail at themselves (a build that throws is a folder that
    // gave no frames); anything else they throw ends the request as a cancel does: the frames
    // stay, processing resumes, a newer request goes on. The stored path stays the one asked
    // for, as after any failed load, so the patch is saved as it came.
    bool failed = false;
    try
    {
        if (request.fromArrays)
            rebuildFromArraysInBackground (request.arrays, job);
        else
            loadFolderInBackground (request, job);
    }
    catch (...)
    {
        failed = true;
        finishLoad();
    }

    const juce::ScopedLock sl (requestLock);
    if (failed && ! pending.has_value())
        folderRequestOnItsWay = false;
    activeJob = nullptr;
    activeJobHasRequest = false;

    // A job told to stop cannot run again, so a newer request goes to a fresh job.
    if (pending.has_value() && ! shuttingDown)
        startLoader();
    else
        jobScheduled = false;
}

void MultiBandlimitedWavetable::finishLoad()
{
    progress.store (1.0f);
    busy.store (false);
    resumeOwner (suspendedByJob);
    suspendedByJob = false;
}

void MultiBandlimitedWavetable::loadFolderInBackground (const Request& request, SamplesLoader& job)
{
    // The stored path already names this folder (acceptRequest); whatever the folder holds
    // besides its frame files, it loads as it does at once.
    const juce::File folderToLoad (request.path);
    if (! isWavetableFolder (folderToLoad))
    {
        JobMessageThreadLock hold (job);
        if (hold.held() && settleRequest (job))
            markMissing (folderToLoad.getFileNameWithoutExtension());
        return;
    }

    suspendedByJob = suspendOwner();
    progress.store (0.0f);

    FrameList newFrames;
    juce::StringArray newNames;
    const auto result = buildFramesFromFolder (folderToLoad, newFrames, newNames, [&job] { return job.shouldExit(); });
    if (result == BuildResult::stopped)
    {
        finishLoad();
        return;
    }
    if (result == BuildResult::failed)
        newFrames.clear(); // told below as a folder that gave no frames

    {
        // The message thread is held only while listeners are told, never while the owner's
        // callback lock is taken to resume processing.
        JobMessageThreadLock hold (job);
        if (hold.held() && settleRequest (job))
        {
            if (newFrames.isEmpty())
            {
                markMissing (folderToLoad.getFileNameWithoutExtension());
            }
            else
            {
                busy.store (true);
                setDisplayName (folderToLoad.getFileNameWithoutExtension());
                const BetweenBlocks gap (*this);
                swapIn (newFrames, newNames, true);
                sendChangeMessage();
            }
        }
    }

    finishLoad();
    // newFrames (the old frames) are deleted with this scope, after the listeners moved on.
}

//==============================================================================
void MultiBandlimitedWavetable::setFromWaves (MultiFloatArrayParameter& arrays, bool async)
{
    std::vector<std::vector<float>> copies;
    {
        const juce::ScopedLock sl (arrays.lock);
        for (int i = 0; i < arrays.getNumFrames(); ++i)
            if (auto* frame = arrays.getFrame (i); frame != nullptr && frame->values != nullptr)
                copies.emplace_back (frame->values, frame->values + frame->length);
    }
    setFromFrameArrays (std::move (copies), async);
}

void MultiBandlimitedWavetable::setFromFrameArrays (std::vector<std::vector<float>> arrays, bool async)
{
    if (arrays.empty())
        return;

    if (async)
    {
        Request request;
        request.fromArrays = true;
        request.arrays = std::move (arrays);
        queue (std::move (request));
        return;
    }

    cancelBackgroundLoad();
    FrameList newFrames;
    juce::StringArray newNames;
    if (buildFramesFromArrays (arrays, newFrames, newNames, [] { return false; }) != BuildResult::built)
        return; // no memory for the frames: the table keeps the ones it has

    const BetweenBlocks gap (*this);
    swapIn (newFrames, newNames, false);
    setDisplayName ({});
    sendChangeMessage();
}

void MultiBandlimitedWavetable::rebuildFromArraysInBackground (const std::vector<std::vector<float>>& arrays,
                                                                SamplesLoader& job)
{
    suspendedByJob = suspendOwner();
    progress.store (0.0f);

    FrameList newFrames;
    juce::StringArray newNames;
    if (buildFramesFromArrays (arrays, newFrames, newNames, [&job] { return job.shouldExit(); }) != BuildResult::built)
    {
        finishLoad();
        return;
    }

    {
        JobMessageThreadLock hold (job);
        if (hold.held() && settleRequest (job))
        {
            busy.store (true);
            const BetweenBlocks gap (*this);
            swapIn (newFrames, newNames, false);
            setDisplayName ({});
            sendChangeMessage();
        }
    }

    finishLoad();
}

//==============================================================================
Wavetable* MultiBandlimitedWavetable::getFrame (int index)
{
    const juce::ScopedLock sl (frameLock);
    return frames[index];
}

int MultiBandlimitedWavetable::getNumFrames() const
{
    const juce::ScopedLock sl (frameLock);
    return frames.size();
}

Wavetable* MultiBandlimitedWavetable::addFrame()
{
    framesFromShownFolder.store (false);
    auto frame = makeFrame();
    const juce::ScopedLock sl (frameLock);
    return frames.add (std::move (frame));
}

void MultiBandlimitedWavetable::setNumFrames (int n)
{
    const int current = getNumFrames();
    if (n != current)
        framesFromShownFolder.store (false);

    if (n > current)
    {
        for (int i = 0; i < n - current; ++i)
        {
            addFrame();
            const juce::ScopedLock sl (textLock);
            names.add ("z" + juce::String (1000 + i));
        }
    }
    else if (n < current && n >= 0)
    {
        {
            const juce::ScopedLock sl (frameLock);
            frames.removeRange (n, current - n);
        }
        const juce::ScopedLock sl (textLock);
        names.removeRange (n, names.size() - n);
    }
    frameCount = getNumFrames();
}

void MultiBandlimitedWavetable::clearFrames()
{
    framesFromShownFolder.store (false);
    {
        const juce::ScopedLock sl (frameLock);
        frames.clear();
    }
    const juce::ScopedLock sl (textLock);
    names.clear();
}

void MultiBandlimitedWavetable::removeFrame (int index)
{
    {
        const juce::ScopedLock sl (frameLock);
        if (index < 0 || index >= frames.size())
            return;
        frames.remove (index);
    }
    framesFromShownFolder.store (false);
    {
        const juce::ScopedLock sl (textLock);
        names.remove (index);
    }
    frameCount = getNumFrames();
    sendFramesChangedMessage();
}

void MultiBandlimitedWavetable::setEdited (bool shouldBeEdited) noexcept
{
    Wavetable::setEdited (shouldBeEdited);
    // Marked edited: the frames are being drawn on, so they stop being the shown folder's.
    if (shouldBeEdited)
        framesFromShownFolder.store (false);
}

void MultiBandlimitedWavetable::getFramePointers (juce::Array<float*>& destination) const
{
    const juce::ScopedLock sl (frameLock);
    for (int i = 0; i < frames.size(); ++i)
    {
        if (i < destination.size())
            destination.set (i, frames.getUnchecked (i)->getData());
        else
            destination.add (frames.getUnchecked (i)->getData());
    }
}

size_t MultiBandlimitedWavetable::getStorageBytes() const
{
    const juce::ScopedLock sl (frameLock);
    size_t total = 0;
    for (auto* frame : frames)
        total += frame->getStorageBytes();
    return total;
}

} // namespace calvet
