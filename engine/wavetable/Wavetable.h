#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "core/ScopedOptionalLock.h"
#include <atomic>
#include <optional>

namespace calvet
{

class MultiFloatArrayParameter;

/** In-place complex FFT of N points (N a power of two), unscaled, kernel e^(-2 pi i jk / N).
    The inverse used by the wavetables applies the same forward transform to a spectrum
    and reads the result backwards (sample k = Y[(N - k) mod N]). */
void performComplexFFT (int N, double* real, double* imaginary) noexcept;

/** True for 1, 2, 4, 8, ... */
inline bool isPowerOfTwoLength (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

/** A single-cycle wave: a float table with an ID, a display name, the file it came from
    (relative to the wave's folder, as it is saved in the plug-in state) and listeners.

    The virtual interface is shared with the multi-frame wavetable, so the plug-in state
    registers, finds, saves and loads every wave through this type. Loads run on the
    calling thread; the audio thread only ever reads the sample storage through pointers
    that the oscillators cached. */
class Wavetable
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void wavetableChanged (Wavetable*) = 0;
        /** Sent after a frame was removed from a multi-frame wavetable. */
        virtual void wavetableFramesChanged (Wavetable*) {}
    };

    Wavetable();
    explicit Wavetable (int length);
    Wavetable (const juce::String& id, int length);
    virtual ~Wavetable();

    //==============================================================================
    virtual void copyFrom (const Wavetable& other);
    /** Loads folder / name + ".wav" (a multi-frame table: folder / name + ".wt"). A single-cycle
        wave always loads synchronously; async only matters for multi-frame tables. */
    virtual void loadByName (const juce::String& name, bool async = false);
    /** Loads a single-cycle ".wav" file (a multi-frame table: a ".wt" folder of such files).
        Ignored while the wave is edited. A file outside the wave's folder, once the folder
        is set, is treated as missing.

        The stored path names the file asked for from the moment the request is taken on,
        whether it loads or not: a file that cannot be loaded (missing or of the wrong kind;
        for a table, also a folder that gives no frames) marks the wave "-MISSING" and leaves
        its samples, and a save keeps the patch's wave for when the file is back. A file that
        does not lie below the folder has no stored form: the stored path stays as it was. */
    void loadFromFile (const juce::File& file, bool async = false);
    /** Copies count samples; the plain wave reallocates when count differs from its length. */
    virtual void setData (const float* samples, int count);

    /** Loads the path stored in a saved state or preset (separators "\" or "/", relative to
        the folder). A path that could leave the folder (absolute, a drive, "..") loads nothing
        and marks the wave "-MISSING"; an empty path loads the folder itself, as a path with
        no name does. While the wave is edited nothing loads. Whatever the load gives but a
        wave read from the file, the path (in the stored form, "\" separators) is kept as the
        one to save: the patch names its wave again once the file is there. */
    void loadFromStoredPath (const juce::String& storedPath, bool async);

    virtual Wavetable* getFrame (int index);
    virtual int getNumFrames() const;
    virtual Wavetable* addFrame();
    /** FFT resampling between power-of-two lengths (positive frequencies only, the mean
        kept); does nothing for other lengths. A longer destination keeps the source's
        harmonics and leaves the bins above them empty; equal lengths copy the samples.
        Sample k of the destination is the source at the same phase, k / destinationLength. */
    virtual void resample (float* destination, int destinationLength, const float* source, int sourceLength);
    /** Writes the cycle the wave plays into destination (a power-of-two length), resampled as
        resample() does. A wave that knows the cycle it was made from reads that one, so
        nothing its band-limiting left out is lost; otherwise its samples. */
    virtual void readCycle (float* destination, int destinationLength);
    virtual void setNumFrames (int);
    virtual void clearFrames();
    virtual void setFromWaves (MultiFloatArrayParameter&, bool async);
    virtual void removeFrame (int);

    //==============================================================================
    void addListener (Listener*);
    void removeListener (Listener*);
    /** Calls wavetableChanged on every listener, the last registered first, on this thread. */
    void sendChangeMessage();
    /** Calls wavetableFramesChanged on every listener, the last registered first, on this
        thread: after frames were added, removed or rewritten, so readers re-read them. */
    void sendFramesChangedMessage();

    /** The base folder for loads by name and for the stored path. */
    void setFolder (const juce::String& newFolder);
    juce::String getFolder() const;

    /** Stores path without its first (folder length + 1) characters and returns it. The stored
        form uses "\" as separator, so saved states stay interchangeable between systems. */
    juce::String setRelativePath (const juce::String& path);
    /** The stored path a save names: that of the newest load request the wave took on,
        loaded or not (a table still loading in the background names the folder on its way). */
    juce::String getRelativePath() const;

    /** path in the stored form setRelativePath gives it, without storing it. */
    juce::String relativePathOf (const juce::String& path) const;

    /** Resolves a stored path (separators "\" or "/") inside the wave's folder. Returns an
        empty File when the path could leave the folder: an absolute path, a drive letter,
        a ".." component, or a symbolic link inside the folder that leads out of it (or
        nowhere). */
    juce::File resolveStoredPath (const juce::String& storedPath) const;

    /** True when file lies inside the folder, also once symbolic links on its way are
        followed (always true while no folder is set). */
    bool isInsideFolder (const juce::File& file) const;

    void setOwner (juce::AudioProcessor* processor) noexcept { owner = processor; }
    juce::AudioProcessor* getOwner() const noexcept { return owner; }

    void setNames (const juce::StringArray& newNames);
    juce::StringArray getNames() const;

    juce::String getDisplayName() const;
    void setDisplayName (const juce::String& newName);

    const juce::String& getId() const noexcept { return id; }
    int getLength() const noexcept { return length; }
    bool isMultiFrame() const noexcept { return multiFrame; }

    /** The sample storage (for a band-limited wave: its tables). */
    float* getData() noexcept { return data; }
    const float* getData() const noexcept { return data; }

    float getProgress() const noexcept { return progress.load(); }
    bool isBusy() const noexcept { return busy.load(); }
    bool isMissing() const noexcept { return missing.load(); }
    bool isEdited() const noexcept { return edited.load(); }
    /** Sets or clears the load-block flag. Setting it also tells the wave that its samples
        are the user's own from now on, not those of the file it was loaded from. */
    virtual void setEdited (bool shouldBeEdited) noexcept { edited.store (shouldBeEdited); }

    /** The 2048-sample square wave that replaces frames that cannot be read. */
    static void fillFallbackSquare (float* samples2048) noexcept;
    static constexpr int fallbackLength = 2048;

protected:
    /** Every load by file or name comes here: unless the wave is edited or already holds
        what file would give it, the request is taken on (acceptRequest: a save names
        askedPath from now on) and then carried out (loadFile). */
    void request (const juce::File& file, bool async, const std::optional<juce::String>& askedPath);

    /** The one place where a load request sets the stored path: it becomes askedPath (when
        there is one) as soon as the request is taken on, whatever the load then gives. A
        table also drops its older requests here, and goes back only when a request on its
        way is cancelled. */
    virtual void acceptRequest (const std::optional<juce::String>& askedPath);

    /** True when loading file would change nothing (a table that plays that folder already). */
    virtual bool holdsAlready (const juce::File&) const { return false; }

    /** Carries out an accepted request (see loadFromFile); the stored path is already set. */
    virtual void loadFile (const juce::File& file, bool async);

    /** The stored form of file (see setRelativePath), or nothing when the file does not lie
        below the folder (or is the folder itself, or no folder is set). */
    std::optional<juce::String> storedFormOf (const juce::File& file) const;

    /** Makes path, when there is one, the stored path a save names. */
    void keepStoredPath (const std::optional<juce::String>& path);

    /** Names the wave name + "-MISSING" and tells the listeners; the samples stay. */
    virtual void markMissing (const juce::String& name);

    /** Reads the first channel of a ".wav" file of a power-of-two length from 1024 to 4096.
        Returns false (and leaves samples empty) for an unreadable file or another length. */
    static bool readCycleFile (const juce::File& file, juce::HeapBlock<float>& samples, int& count);

    /** Takes a counted hold on the owner's audio callback for a load (a state load's own
        hold, say, keeps it out after this one ends); returns whether there was an owner. */
    bool suspendOwner();
    /** Releases the hold suspendOwner() took, if it took one. */
    void resumeOwner (bool suspendedHere);

    /** Holds the owner's callback lock (when there is an owner) while new frames are swapped
        in and the listeners told: whoever suspended the owner for a background load may have
        resumed it meanwhile, so only the lock keeps the swap between two blocks. */
    struct BetweenBlocks : ScopedOptionalLock
    {
        explicit BetweenBlocks (const Wavetable& table) noexcept
            : ScopedOptionalLock (table.owner != nullptr ? &table.owner->getCallbackLock() : nullptr) {}
    };

    void allocateStorage (size_t numFloats);

    juce::String id;
    std::atomic<float> progress { 1.0f };
    std::atomic<bool> busy { false };
    juce::AudioProcessor* owner = nullptr;
    std::atomic<bool> missing { false };
    std::atomic<bool> edited { false };
    int frameCount = 0;
    bool multiFrame = false;

    mutable juce::CriticalSection textLock; // guards the strings below against concurrent loads
    juce::StringArray names;
    juce::String folder;
    juce::String displayName;
    juce::String relativePath;

    juce::CriticalSection listenerLock; // listeners are told on the loading thread
    juce::Array<Listener*> listeners;
    juce::HeapBlock<float> storage;
    float* data = nullptr;
    int length = 256;

private:
    JUCE_DECLARE_NON_COPYABLE (Wavetable)
};

} // namespace calvet
