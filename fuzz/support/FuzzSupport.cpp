/*
 * Turns raw fuzz bytes into the text, files and parts that targets use, and checks how the plug-in
 * behaves afterwards. initialiseOnce makes a temporary root that becomes HOME and holds the
 * scratch folder, so it has to run before any scratch file is written. One processor is built on
 * first use and then kept, so its state carries over between the inputs that use it. The processor
 * checks report through FUZZ_CHECK, and the linked driver decides whether a failure aborts or
 * returns.
 */
#include "fuzz/support/FuzzSupport.h"
#include "core/VardexAudioProcessor.h"
#include "core/XmlText.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vardexfuzz
{

std::vector<RegisteredTarget>& registeredTargets()
{
    // Built on the first call, because Registration objects in other source files run during
    // static initialisation in no fixed order and could arrive before a namespace-scope vector
    // exists.
    static std::vector<RegisteredTarget> targets;
    return targets;
}

Registration::Registration (const char* name, TargetFunction function)
{
    registeredTargets().push_back ({ name, function });
}

static juce::File& temporaryRoot()
{
    static juce::File root;
    return root;
}

void initialiseOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // Inputs write settings and content files under the application-data folder:
    // keep them away from the real home folder.
    char pattern[] = "/tmp/vardex-fuzz-XXXXXX";
    // mkdtemp writes the unique name into pattern itself, so that has to be a writable array.
    if (const char* made = ::mkdtemp (pattern))
    {
        temporaryRoot() = juce::File (juce::String (made));
        ::setenv ("HOME", made, 1);
    }
    // Exit handlers and static destructors run in reverse order, so once the root is set above,
    // the folder is deleted before the File naming it is destroyed.
    std::atexit ([] { temporaryRoot().deleteRecursively(); });

    // Never destroyed: the processor and JUCE's singletons live until the process exits.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
}

juce::String asText (const std::uint8_t* data, std::size_t size)
{
    // As a file's text is read: malformed UTF-8 falls back to Windows-1252.
    return calvet::textFromBytes (data, size);
}

juce::File scratchFolder()
{
    auto folder = temporaryRoot().getChildFile ("scratch");
    folder.createDirectory();
    return folder;
}

void writeInputPart (const juce::File& file, const void* data, std::size_t size)
{
    file.getParentDirectory().createDirectory();
    // A pipe or link left by an earlier input has to go first: mkfifo fails on a name that is
    // taken.
    file.deleteFile();

    static const char prefix[] = "VARDEX-FUZZ-FILE:";
    const auto prefixLength = sizeof (prefix) - 1;
    const auto* bytes = static_cast<const char*> (data);
    if (size < prefixLength || std::memcmp (bytes, prefix, prefixLength) != 0)
    {
        file.replaceWithData (data, size);
        return;
    }

    // The prefix holds no newline, so one found here lies at or past its end and the range for
    // kind never runs backwards. In "VARDEX-FUZZ-FILE:huge\nRIFF" the newline is byte 21, kind is
    // bytes 17 to 20, and RIFF becomes the start of the file.
    const auto* lineEnd = static_cast<const char*> (std::memchr (bytes, '\n', size));
    const auto kindEnd = lineEnd != nullptr ? lineEnd : bytes + size;
    // As bytes: JUCE's string from a pointer range reads the first character even when the
    // range is empty, past the end of an input that ends with the prefix.
    const std::string kind (bytes + prefixLength, kindEnd);
    const auto path = file.getFullPathName().toRawUTF8();

    if (kind == "fifo")
    {
        ::mkfifo (path, 0600);
    }
    else if (kind == "device")
    {
        juce::File ("/dev/zero").createSymbolicLink (file, true);
    }
    else if (kind == "huge")
    {
        const auto* rest = lineEnd != nullptr ? lineEnd + 1 : kindEnd;
        file.replaceWithData (rest, (size_t) (bytes + size - rest));
        ::truncate (path, (off_t) 1 << 30);
    }
    else
    {
        // An unknown kind is ordinary content, kept whole with its prefix line.
        file.replaceWithData (data, size);
    }
}

juce::File writeInputFile (const juce::String& fileName, const std::uint8_t* data, std::size_t size)
{
    auto file = scratchFolder().getChildFile (fileName);
    writeInputPart (file, data, size);
    return file;
}

std::vector<juce::MemoryBlock> splitParts (const std::uint8_t* data, std::size_t size)
{
    static const char separator[] = "\n--8<--\n";
    const std::size_t separatorLength = sizeof (separator) - 1;
    std::vector<juce::MemoryBlock> parts;
    std::size_t start = 0;
    // A match skips the whole separator, so its closing newline cannot also open the next one.
    // "a\n--8<--\nb" matches at 1, yields "a" and resumes at 9.
    for (std::size_t i = 0; i + separatorLength <= size;)
    {
        if (std::memcmp (data + i, separator, separatorLength) == 0)
        {
            parts.emplace_back (data + start, i - start);
            i += separatorLength;
            start = i;
        }
        else
        {
            ++i;
        }
    }
    // Added even when nothing is left: n separators give n + 1 parts, and an empty input gives one
    // empty part.
    parts.emplace_back (data + start, size - start);
    return parts;
}

VardexAudioProcessor& sharedProcessor()
{
    initialiseOnce();
    static auto* processor = [] {
        auto* p = new VardexAudioProcessor();
        p->setPlayConfigDetails (2, 2, 48000.0, 256);
        p->prepareToPlay (48000.0, 256);
        return p;
    }();
    return *processor;
}

bool allFinite (const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (values[i]))
            return false;
    return true;
}

void checkRendersFiniteAudio (juce::AudioProcessor& processor)
{
    constexpr int blockSize = 256;
    // Far above anything the output limiter lets through; a runaway filter or feedback
    // path still trips it.
    constexpr float bound = 16.0f;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // At 48 kHz the twelve blocks last 64 ms: eight with the chord held, then four after the notes
    // are released.
    for (int block = 0; block < 12; ++block)
    {
        buffer.clear();
        midi.clear();
        if (block == 0)
            for (int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (block == 8)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            FUZZ_CHECK (allFinite (buffer.getReadPointer (ch), blockSize));
            // checkFailed may return, so this keeps a non-finite channel from being reported again
            // as too loud.
            if (allFinite (buffer.getReadPointer (ch), blockSize))
                FUZZ_CHECK (buffer.getMagnitude (ch, 0, blockSize) <= bound);
        }
    }

    // End every voice so the next input starts from silence.
    midi.clear();
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    buffer.clear();
    processor.processBlock (buffer, midi);
}

void checkStateRoundTrips (juce::AudioProcessor& processor)
{
    juce::MemoryBlock saved, savedAgain;
    processor.getStateInformation (saved);
    FUZZ_CHECK (saved.getSize() > 0);
    FUZZ_CHECK (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    processor.getStateInformation (savedAgain);
    FUZZ_CHECK (saved == savedAgain);
}

} // namespace vardexfuzz
