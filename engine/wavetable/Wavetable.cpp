#include "engine/wavetable/Wavetable.h"
#include "content/AudioReaderChecks.h"
#include "content/BoundedChunkInputStream.h"
#include "content/SampleLocation.h"
#include "core/FileInput.h"
#include "core/ProcessingHold.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace calvet
{

void performComplexFFT (int N, double* real, double* imaginary) noexcept
{
    if (N < 2)
        return;

    // Bit-reversal permutation, the partner index kept incrementally.
    for (int j = 0, m = 0; j < N - 1; ++j)
    {
        if (j < m)
        {
            std::swap (real[j], real[m]);
            std::swap (imaginary[j], imaginary[m]);
        }

        int bit = N >> 1;
        while (bit >= 1 && (m & bit) != 0)
        {
            m ^= bit;
            bit >>= 1;
        }
        m |= bit;
    }

    for (int span = 1; span < N; span <<= 1)
    {
        const double angle = juce::MathConstants<double>::pi / span;
        const double c = std::cos (angle), s = std::sin (angle);
        double wr = 1.0, wi = 0.0;

        for (int j = 0; j < span; ++j)
        {
            for (int i = j; i < N; i += 2 * span)
            {
                const int k = i + span;
                const double tr = wr * real[k] - wi * imaginary[k];
                const double ti = wr * imaginary[k] + wi * real[k];
                real[k] = real[i] - tr;
                imaginary[k] = imaginary[i] - ti;
                real[i] += tr;
                imaginary[i] += ti;
            }

            // w *= (c - i s)
            const double nextR = wr * c + wi * s;
            wi = wi * c - wr * s;
            wr = nextR;
        }
    }
}

//==============================================================================
Wavetable::Wavetable() : Wavetable (juce::String(), 256) {}

Wavetable::Wavetable (int newLength) : Wavetable (juce::String(), newLength) {}

Wavetable::Wavetable (const juce::String& newId, int newLength)
    : id (newId), length (juce::jmax (1, newLength))
{
    allocateStorage ((size_t) length + 4);
}

Wavetable::~Wavetable() = default;

void Wavetable::allocateStorage (size_t numFloats)
{
    storage.calloc (numFloats);
    data = storage.get();
}

void Wavetable::copyFrom (const Wavetable& other)
{
    // Copies the samples rather than sharing them, so neither wave can outlive the other's storage.
    length = other.length;
    frameCount = other.frameCount;
    multiFrame = other.multiFrame;
    {
        const juce::ScopedLock sl (other.textLock);
        const juce::ScopedLock sl2 (textLock);
        displayName = other.displayName;
        names = other.names;
        folder = other.folder;
    }
    allocateStorage ((size_t) other.length + 4);
    std::copy (other.data, other.data + other.length + 4, data);
}

void Wavetable::loadByName (const juce::String& name, bool)
{
    if (edited.load())
        return;

    loadFromFile (juce::File (getFolder()).getChildFile (name + ".wav"));
}

void Wavetable::loadFromFile (const juce::File& file, bool async)
{
    request (file, async, storedFormOf (file));
}

void Wavetable::request (const juce::File& file, bool async, const std::optional<juce::String>& askedPath)
{
    if (edited.load() || holdsAlready (file))
        return;

    acceptRequest (askedPath);
    loadFile (file, async);
}

void Wavetable::acceptRequest (const std::optional<juce::String>& askedPath)
{
    keepStoredPath (askedPath);
}

void Wavetable::fillFallbackSquare (float* samples) noexcept
{
    for (int i = 0; i < fallbackLength; ++i)
        samples[i] = i < fallbackLength / 2 ? 1.0f : -1.0f;
}

bool Wavetable::readCycleFile (const juce::File& file, juce::HeapBlock<float>& samples, int& count)
{
    count = 0;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader;

    // Chunk lengths running past the end of the file are cut before JUCE's reader sees them.
    bool audioChunkShort = false;
    if (auto stream = openRegularFile (file))
    {
        auto bounded = std::make_unique<BoundedChunkInputStream> (std::move (stream));
        audioChunkShort = bounded->isAudioChunkShort();
        reader.reset (wav.createReaderFor (bounded.release(), true));
    }

    // A cycle whose audio chunk claims more than the file holds would play the missing part
    // as silence: it is no whole cycle.
    if (reader == nullptr || audioChunkShort || ! hasReadableFrames (*reader))
        return false;

    const auto numSamples = reader->lengthInSamples;
    if (numSamples < 1024 || numSamples > 4096 || ! isPowerOfTwoLength ((int) numSamples))
        return false;

    juce::AudioBuffer<float> buffer (1, (int) numSamples);
    buffer.clear();
    // A file that could not be read to its end (a read error, or cut short while it was read)
    // is no whole cycle either: the part not read would play as silence.
    if (! reader->read (&buffer, 0, (int) numSamples, 0, true, false) || hasReadFailed (*reader->input))
        return false;

    samples.malloc ((size_t) numSamples);
    // NaN, infinite or absurdly large samples of a float file would spread through every
    // band-limited table (the transforms overflow); 60 dB above full scale keeps any real wave.
    std::transform (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples, samples.get(),
                    [] (float s) { return std::isfinite (s) ? juce::jlimit (-1000.0f, 1000.0f, s) : 0.0f; });
    count = (int) numSamples;
    return true;
}

void Wavetable::loadFile (const juce::File& file, bool)
{
    if (file.existsAsFile() && file.getFileExtension() == ".wav" && isInsideFolder (file))
    {
        juce::HeapBlock<float> samples;
        int count = 0;

        if (! readCycleFile (file, samples, count))
        {
            float square[fallbackLength];
            fillFallbackSquare (square);
            setData (square, fallbackLength);
            sendChangeMessage();
            return;
        }

        setData (samples.get(), count);
        setDisplayName (file.getFileNameWithoutExtension());
        missing.store (false);
        sendChangeMessage();
        return;
    }

    // A folder, or a name without letters, is not shown as a missing wave; a stored path
    // that named it is still the one to save.
    if (file.getFileNameWithoutExtension().isNotEmpty() && ! file.isDirectory())
        markMissing (file.getFileNameWithoutExtension());
}

void Wavetable::markMissing (const juce::String& name)
{
    setDisplayName (name + "-MISSING");
    missing.store (true);
    sendChangeMessage();
}

std::optional<juce::String> Wavetable::storedFormOf (const juce::File& file) const
{
    const auto base = getFolder();
    if (base.isEmpty() || ! SampleLocation::isBelow (juce::File (base), file))
        return std::nullopt;
    return relativePathOf (file.getFullPathName());
}

void Wavetable::keepStoredPath (const std::optional<juce::String>& path)
{
    if (! path.has_value())
        return;
    const juce::ScopedLock sl (textLock);
    relativePath = *path;
}

void Wavetable::loadFromStoredPath (const juce::String& storedPath, bool async)
{
    // The path is the patch's, whether or not its file is there now: a wave that cannot be
    // loaded is saved under it all the same, so the patch comes back whole with its file.
    const auto asked = storedPath.replaceCharacter ('/', '\\');

    // An edited wave plays its arrays, not the file, but it is still saved under the name
    // the state gave it, not under the name the wave had before.
    if (edited.load())
    {
        acceptRequest (asked);
        return;
    }

    if (storedPath.trim().isEmpty())
    {
        if (getFolder().isNotEmpty())
            request (juce::File (getFolder()), async, asked);
        else
            acceptRequest (asked);
        return;
    }

    const auto file = resolveStoredPath (storedPath);
    if (file == juce::File())
    {
        // Refused, but the newest request all the same.
        acceptRequest (asked);
        const auto name = storedPath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        markMissing (name.upToLastOccurrenceOf (".", false, false).isNotEmpty() ? name.upToLastOccurrenceOf (".", false, false) : name);
        return;
    }

    request (file, async, asked);
}

void Wavetable::setData (const float* samples, int count)
{
    if (samples == nullptr || count <= 0)
        return;

    if (count != length || data != storage.get())
    {
        allocateStorage ((size_t) count + 4);
        length = count;
    }

    std::copy (samples, samples + count, data);
}

Wavetable* Wavetable::getFrame (int) { return nullptr; }
int Wavetable::getNumFrames() const { return frameCount; }
Wavetable* Wavetable::addFrame() { return nullptr; }
void Wavetable::setNumFrames (int) {}
void Wavetable::clearFrames() {}
void Wavetable::setFromWaves (MultiFloatArrayParameter&, bool) {}
void Wavetable::removeFrame (int) {}

void Wavetable::resample (float* destination, int destinationLength, const float* source, int sourceLength)
{
    if (destination == nullptr || source == nullptr
        || ! isPowerOfTwoLength (destinationLength) || ! isPowerOfTwoLength (sourceLength)
        || destinationLength < 4)
        return;

    const int D = destinationLength, N = sourceLength;
    if (D == N)
    {
        std::copy (source, source + N, destination);
        return;
    }

    float floatSum = 0.0f;
    for (int i = 0; i < N; ++i)
        floatSum += source[i];
    const float mean = floatSum / (float) N;

    std::vector<double> re ((size_t) N), im ((size_t) N, 0.0);
    for (int i = 0; i < N; ++i)
        re[(size_t) i] = source[i];
    performComplexFFT (N, re.data(), im.data());

    std::vector<double> specRe ((size_t) D, 0.0), specIm ((size_t) D, 0.0);
    const int keep = juce::jmin (D, N) / 2;
    for (int k = 0; k < keep; ++k)
    {
        specRe[(size_t) k] = re[(size_t) k];
        specIm[(size_t) k] = im[(size_t) k];
    }
    specRe[0] = specIm[0] = 0.0;
    specRe[(size_t) (D / 2 - 1)] = specIm[(size_t) (D / 2 - 1)] = 0.0;

    // The forward transform of a spectrum gives the cycle backwards: sample k is at -k.
    performComplexFFT (D, specRe.data(), specIm.data());
    const double scale = 1.0 / (N / 2);
    for (int k = 0; k < D; ++k)
        destination[k] = (float) (scale * specRe[(size_t) ((D - k) & (D - 1))] + mean);
}

void Wavetable::readCycle (float* destination, int destinationLength)
{
    if (data != nullptr)
        resample (destination, destinationLength, data, length);
}

//==============================================================================
void Wavetable::addListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void Wavetable::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeFirstMatchingValue (listener);
}

void Wavetable::sendChangeMessage()
{
    const juce::ScopedLock sl (listenerLock);
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->wavetableChanged (this);
}

void Wavetable::sendFramesChangedMessage()
{
    const juce::ScopedLock sl (listenerLock);
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->wavetableFramesChanged (this);
}

void Wavetable::setFolder (const juce::String& newFolder)
{
    const juce::ScopedLock sl (textLock);
    folder = newFolder;
}

juce::String Wavetable::getFolder() const
{
    const juce::ScopedLock sl (textLock);
    return folder;
}

juce::String Wavetable::setRelativePath (const juce::String& path)
{
    const juce::ScopedLock sl (textLock);
    relativePath = path.substring (folder.length() + 1).replaceCharacter ('/', '\\');
    return relativePath;
}

juce::String Wavetable::relativePathOf (const juce::String& path) const
{
    const juce::ScopedLock sl (textLock);
    return path.substring (folder.length() + 1).replaceCharacter ('/', '\\');
}

juce::String Wavetable::getRelativePath() const
{
    const juce::ScopedLock sl (textLock);
    return relativePath;
}

juce::File Wavetable::resolveStoredPath (const juce::String& storedPath) const
{
    const auto base = getFolder();
    if (base.isEmpty() || storedPath.isEmpty())
        return {};

    const auto trimmed = storedPath.trim();
    if (trimmed.startsWithChar ('/') || trimmed.startsWithChar ('\\')
        || (trimmed.length() >= 2 && trimmed[1] == ':') || trimmed.startsWithChar (':'))
        return {};

    juce::StringArray parts;
    for (const auto& part : SampleLocation::splitStoredPath (trimmed))
        if (part.containsNonWhitespaceChars())
            parts.add (part);
    if (parts.isEmpty() || parts.contains ("..") || parts.contains ("."))
        return {};

    // Through the checked resolver, so that a link inside the folder does not lead a stored
    // table out of it.
    return SampleLocation::resolveInside (juce::File (base), parts.joinIntoString ("\\"));
}

bool Wavetable::isInsideFolder (const juce::File& file) const
{
    const auto base = getFolder();
    if (base.isEmpty())
        return true;

    // Checked level by level as the file system names them, as a stored path is: a frame
    // file or table folder that is a link (or lies below one) leading out of the folder is
    // not inside it.
    return SampleLocation::staysInside (juce::File (base), file);
}

void Wavetable::setNames (const juce::StringArray& newNames)
{
    const juce::ScopedLock sl (textLock);
    names = newNames;
}

juce::StringArray Wavetable::getNames() const
{
    const juce::ScopedLock sl (textLock);
    return names;
}

juce::String Wavetable::getDisplayName() const
{
    const juce::ScopedLock sl (textLock);
    return displayName;
}

void Wavetable::setDisplayName (const juce::String& newName)
{
    const juce::ScopedLock sl (textLock);
    displayName = newName;
}

bool Wavetable::suspendOwner()
{
    if (owner == nullptr)
        return false;

    // Counted: a state load's own hold keeps the callback out after this one ends.
    holdProcessing (owner);
    return true;
}

void Wavetable::resumeOwner (bool suspendedHere)
{
    if (suspendedHere)
        releaseProcessing (owner);
}

} // namespace calvet
