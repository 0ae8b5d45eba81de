#include "engine/samples/SampleSource.h"
#include "content/AudioReaderChecks.h"
#include "content/BoundedChunkInputStream.h"
#include "core/FileInput.h"
#include "core/ProcessingHold.h"
#include "content/AudioTheStreamHolds.h"
#include "content/CalvetAudioFormat.h"
#include "content/SampleLocation.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

//==============================================================================
namespace
{
std::function<void (const std::function<bool()>&)> decodeStepHook;
}

void SampleSource::setDecodeStepHook (std::function<void (const std::function<bool()>& shouldStop)> hook)
{
    decodeStepHook = std::move (hook);
}

//==============================================================================
/** The base of the source's load jobs: a job whose work throws (memory running out while it
    decodes, say) ends as a file that cannot be read does, so the source never stays loading,
    nor its owner's processing held, for a job that is gone. */
class SampleSourceJob : public calvet::PoolJob
{
public:
    SampleSourceJob (const char* name, SampleSource& target, juce::uint32 requestNumber)
        : calvet::PoolJob (name), source (target), generation (requestNumber) {}

    void run() final
    {
        try
        {
            load();
        }
        catch (...)
        {
            abandon();
        }
    }

protected:
    virtual void load() = 0;

    bool stopRequested() const { return shouldExit(); }

    SampleSource& source;
    const juce::uint32 generation;

private:
    void abandon()
    {
        try
        {
            source.applyWhileCallbackIsOut ([this]
            {
                if (generation != source.requestGeneration.load())
                    return;
                source.progress = 1.0f;
                source.finishRequest (generation);
            }, [this] { return shouldExit(); });
        }
        catch (...)
        {
        }
    }
};

//==============================================================================
class SampleLoadJob : public SampleSourceJob
{
public:
    SampleLoadJob (SampleSource& target, juce::String fileToLoad, juce::uint32 requestNumber,
                   SampleSource::IfUnreadable whenUnreadable)
        : SampleSourceJob ("SampleLoad", target, requestNumber), file (std::move (fileToLoad)),
          ifUnreadable (whenUnreadable) {}

private:
    void load() override
    {
        auto stop = [this] { return stopRequested(); };
        source.loading = true;
        auto decoded = SampleSource::decode (file, stop);
        if (stopRequested())
            return; // whoever stopped this job carries on from here

        std::unique_ptr<juce::AudioBuffer<float>> oldSample;
        juce::OwnedArray<SampleSource> oldZones;
        source.applyWhileCallbackIsOut ([&]
        {
            if (generation != source.requestGeneration.load())
                return;

            // A file that cannot be read leaves the previous content playing, unless the
            // request wants nothing to play then.
            if (source.takeOrLetGo (decoded, ifUnreadable, oldSample, oldZones))
                source.loadedRequest = generation;
            source.finishRequest (generation);
        }, stop);

        if (source.loadEnded)
            source.loadEnded();
        // what the record held before goes with oldSample and oldZones, outside the lock
    }

    const juce::String file;
    const SampleSource::IfUnreadable ifUnreadable;
};

//==============================================================================
class MultiSampleLoadJob : public SampleSourceJob
{
public:
    MultiSampleLoadJob (SampleSource& target, juce::uint32 requestNumber)
        : SampleSourceJob ("MultiSampleLoader", target, requestNumber),
          folder (target.path), lowestNote (target.lowestNote), notesPerZone (target.notesPerZone) {}

private:
    void load() override
    {
        source.loading = true;
        auto stop = [this] { return stopRequested(); };

        juce::OwnedArray<SampleSource> newZones;
        juce::Array<int> numbers;

        const juce::File instrumentFolder (folder);
        for (const auto& entry : juce::RangedDirectoryIterator (instrumentFolder, false, "*.calvetx;*.calvet",
                                                                juce::File::findFiles))
        {
            if (stopRequested())
            {
                source.progress = 1.0f;
                return;
            }

            // Zones are the instrument folder's own files: one that is a link leading out of
            // the sound packs' folder (or the folder on its way there) is not read.
            if (! SampleLocation::staysInside (base, entry.getFile()))
                continue;

            // A zone has no length limit but the file's: its decode stops at the job's stop
            // request like a single sample's, so closing a project never waits for a whole zone.
            auto zone = std::make_unique<SampleSource>();
            zone->multiSample = true;
            zone->path = entry.getFile().getFullPathName();
            auto decoded = SampleSource::decode (zone->path, stop);
            if (stopRequested())
            {
                source.progress = 1.0f;
                return;
            }
            zone->take (decoded);

            const int n = SampleSource::zoneNumberOf (entry.getFile());
            zone->rootNote = n >= 2 ? lowestNote + (n - 1) * notesPerZone : lowestNote;

            // Zones sorted by file number; equal numbers keep their discovery order.
            int low = 0, high = numbers.size();
            while (low < high)
            {
                const int mid = (low + high) / 2;
                if (numbers.getUnchecked (mid) <= n)
                    low = mid + 1;
                else
                    high = mid;
            }
            numbers.insert (low, n);
            newZones.insert (low, zone.release());

            source.progress = entry.getEstimatedProgress();
        }

        source.applyWhileCallbackIsOut ([this, &newZones]
        {
            if (generation != source.requestGeneration.load())
                return;

            if (! newZones.isEmpty())
            {
                source.zones.swapWith (newZones);
                source.sample.reset();
                source.multiSample = true;
                source.loading = false;
            }

            source.progress = 1.0f;
            source.finishRequest (generation);
        }, stop);
        // the old zones go with newZones, outside the lock
    }

    const juce::String folder;
    const int lowestNote, notesPerZone;
    const juce::File base { source.zoneBase }; // the folder whose own links are trusted
};

//==============================================================================
SampleSource::SampleSource() = default;

SampleSource::~SampleSource()
{
    // Asks the jobs to stop and waits for them, however long a busy machine takes.
    pool.reset();
}

calvet::JobPool& SampleSource::getPool()
{
    if (pool == nullptr)
        pool = std::make_unique<calvet::JobPool> ("Sample loader", juce::jmax (1, juce::SystemStats::getNumCpus()));
    return *pool;
}

void SampleSource::requestSuspension()
{
    if (processor != nullptr)
    {
        // One hold however many requests overlap: the last one's end releases it.
        if (! suspendedForLoad.exchange (true))
            calvet::holdProcessing (processor);
    }
}

void SampleSource::finishRequest (juce::uint32 generation)
{
    // Called with the callback lock held (or without an owner).
    if (generation != requestGeneration.load())
        return;

    loading = false;
    if (processor != nullptr && suspendedForLoad.exchange (false))
        calvet::releaseProcessing (processor);
}

bool SampleSource::applyWhileCallbackIsOut (const std::function<void()>& change, const std::function<bool()>& shouldStop)
{
    if (processor == nullptr)
    {
        const juce::ScopedLock sl (lock);
        change();
        return true;
    }

    // The thread that restores a state may hold the callback lock while it waits for
    // this job to stop, so the job never blocks on it.
    auto& callbackLock = processor->getCallbackLock();
    for (;;)
    {
        if (callbackLock.tryEnter())
        {
            change();
            callbackLock.exit();
            return true;
        }

        if (shouldStop())
            return false;

        juce::Thread::sleep (1);
    }
}

juce::uint32 SampleSource::makeRequest()
{
    // A job checks that its request is the newest and swaps its audio in within one hold of
    // this lock, so a number taken here falls before the check or after the swap, never
    // between: the owner can tell, once a request returns, whether an older one plays.
    const juce::ScopedLock sl (processor != nullptr ? processor->getCallbackLock() : lock);
    return ++requestGeneration;
}

juce::uint32 SampleSource::loadSample (const juce::String& newPath, bool async, IfUnreadable ifUnreadable)
{
    path = newPath;
    if (newPath.isEmpty() || ! juce::File (newPath).exists())
        return 0;

    if (! async)
        return loadInline (newPath, ifUnreadable);

    const auto generation = makeRequest();
    requestSuspension();

    auto& jobs = getPool();
    jobs.removeAllJobs (false);
    if (! jobs.addJob (new SampleLoadJob (*this, newPath, generation, ifUnreadable), true))
        endUnstartedRequest (generation);
    return generation;
}

juce::uint32 SampleSource::loadInline (const juce::String& file, IfUnreadable ifUnreadable)
{
    // A newer request supersedes whatever a background job is still doing.
    const auto generation = makeRequest();
    loading = true;
    auto decoded = decode (file, [] { return false; });

    std::unique_ptr<juce::AudioBuffer<float>> oldSample;
    juce::OwnedArray<SampleSource> oldZones;
    applyWhileCallbackIsOut ([&]
    {
        if (takeOrLetGo (decoded, ifUnreadable, oldSample, oldZones))
            loadedRequest = generation;
        finishRequest (generation);
    }, [] { return false; });
    return generation;
}

void SampleSource::loadMultiSample (const juce::String& folder, SampleZoneLayout layout, const juce::File& base)
{
    if (folder.isEmpty() || ! juce::File (folder).exists())
        return;

    // A folder that leads out of base on its way is not even listed.
    if (base != juce::File() && base != juce::File (folder) && ! SampleLocation::staysInside (base, juce::File (folder)))
        return;

    const auto generation = makeRequest();
    requestSuspension();

    std::unique_ptr<juce::AudioBuffer<float>> oldSample;
    {
        const juce::ScopedLock sl (processor != nullptr ? processor->getCallbackLock() : lock);
        oldSample = std::move (sample);
        multiSample = false;
        lowestNote = layout.lowestNote;
        // An instrument without a range would divide by zero at every note.
        notesPerZone = juce::jmax (1, layout.notesPerZone);
        path = folder;
        zoneBase = base == juce::File() ? juce::File (folder) : base;
    }

    auto& jobs = getPool();
    jobs.removeAllJobs (false);
    if (! jobs.addJob (new MultiSampleLoadJob (*this, generation), true))
        endUnstartedRequest (generation);
}

void SampleSource::endUnstartedRequest (juce::uint32 generation)
{
    // No thread could take the load (the system refused one, or memory ran short): the request
    // ends as a file that cannot be read does, releasing the owner's processing, and the next
    // request tries again.
    applyWhileCallbackIsOut ([this, generation]
    {
        progress = 1.0f;
        finishRequest (generation);
    }, [] { return false; });
}

SampleSource* SampleSource::getZone (int note) const noexcept
{
    const int count = zones.size();
    if (count == 0)
        return nullptr;

    const int offset = note - lowestNote;
    const int index = (offset <= 0 ? 0 : offset) / juce::jmax (1, notesPerZone);
    return zones.getUnchecked (juce::jlimit (0, count - 1, index));
}

void SampleSource::clear()
{
    std::unique_ptr<calvet::JobPool> oldPool;
    std::unique_ptr<juce::AudioBuffer<float>> oldSample;
    juce::OwnedArray<SampleSource> oldZones;

    {
        const juce::ScopedLock sl (lock);
        const juce::ScopedLock callback (processor != nullptr ? processor->getCallbackLock() : lock);
        ++requestGeneration;
        oldPool = std::move (pool);
        oldSample = std::move (sample);
        oldZones.swapWith (zones);
        loading = false;
        progress = 1.0f;
    }

    // Destroying the pool waits for a running job; that happens outside the locks.
    oldPool.reset();

    if (processor != nullptr && suspendedForLoad.exchange (false))
        calvet::releaseProcessing (processor);
}

bool SampleSource::waitForLoads (int timeoutMs)
{
    return pool == nullptr || pool->waitUntilIdle (timeoutMs);
}

bool SampleSource::take (Decoded& decoded)
{
    if (decoded.buffer == nullptr)
        return false;

    sample = std::move (decoded.buffer);
    sampleRate = decoded.sampleRate;
    length = decoded.length;
    loopStart = decoded.loopStart;
    loopEnd = decoded.loopEnd;
    multiSample = false;
    return true;
}

bool SampleSource::takeOrLetGo (Decoded& decoded, IfUnreadable ifUnreadable,
                                std::unique_ptr<juce::AudioBuffer<float>>& oldSample,
                                juce::OwnedArray<SampleSource>& oldZones)
{
    if (take (decoded))
        return true;

    if (ifUnreadable == IfUnreadable::playNothing)
    {
        oldSample = std::move (sample);
        oldZones.swapWith (zones);
        multiSample = false;
    }
    return false;
}

double SampleSource::getRateFactor() const noexcept
{
    return sampleRate / (std::pow (2.0, (rootNote - 69.0) / 12.0) * 880.0);
}

juce::Range<int> SampleSource::clampLoop (int sampleLength, int start, int end, bool hasStart, bool hasEnd) noexcept
{
    const int last = juce::jmax (0, sampleLength - 1);
    const int s = hasStart ? start : 0;
    const int e = hasEnd ? end : last;

    if (s < 0 || s >= last || e <= s)
        return { 0, last };

    return { s, juce::jmin (e, last) };
}

int SampleSource::zoneNumberOf (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto digits = name.initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() ? 0 : juce::jmin (digits.substring (0, 9).getIntValue(), 1 << 20);
}

SampleSource::Decoded SampleSource::decode (const juce::String& filePath, const std::function<bool()>& shouldStop)
{
    Decoded result;
    const juce::File file (filePath);
    const auto extension = file.getFileExtension();

    std::unique_ptr<juce::AudioFormat> format;
    if (extension == ".wav" || extension == ".calvet")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".calvetx")
        format = std::make_unique<CalvetAudioFormat>();
    else if (extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        return result;

    auto stream = calvet::openRegularFile (file);
    if (stream == nullptr)
        return result;

    // A WAV or AIFF chunk length running past the end of the file is cut before JUCE's reader sees it.
    stream = std::make_unique<calvet::BoundedChunkInputStream> (std::move (stream));

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
    if (reader == nullptr || ! calvet::hasReadableFrames (*reader))
        return result;

    // Room only for audio the file really holds, whatever its header claims.
    const auto maximumFrames = (juce::int64) (reader->sampleRate * maximumSeconds);
    const std::function<bool()> beforeEachChunk = [&shouldStop]
    {
        if (decodeStepHook)
            decodeStepHook (shouldStop);
        return shouldStop();
    };
    auto buffer = calvet::readAudioTheStreamHolds (*reader, format->isCompressed(), maximumFrames, 2, beforeEachChunk);
    if (buffer == nullptr)
        return result;

    const int frames = buffer->getNumSamples();
    const bool stereo = reader->numChannels > 1;
    if (! stereo)
        buffer->copyFrom (1, 0, *buffer, 0, 0, frames);

    // A float file can hold NaN, infinite or absurdly large samples (interpolating between
    // two of those overflows); any of them would silence the voice and everything after it
    // in the signal chain for good. 60 dB above full scale keeps every plausible file intact.
    constexpr float largestSample = 1000.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (auto* s = buffer->getWritePointer (ch), *end = s + frames; s != end; ++s)
            *s = std::isfinite (*s) ? juce::jlimit (-largestSample, largestSample, *s) : 0.0f;

    const auto& metadata = reader->metadataValues;
    const auto loop = clampLoop (frames,
                                 metadata.getValue ("Loop0Start", "0").getIntValue(),
                                 metadata.getValue ("Loop0End", "0").getIntValue(),
                                 metadata.containsKey ("Loop0Start"),
                                 metadata.containsKey ("Loop0End"));

    result.buffer = std::move (buffer);
    result.sampleRate = reader->sampleRate;
    result.length = frames;
    result.loopStart = loop.getStart();
    result.loopEnd = loop.getEnd();
    return result;
}
