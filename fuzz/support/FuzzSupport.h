#pragma once

#include "fuzz/support/FuzzTarget.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

class VardexAudioProcessor;

namespace vardexfuzz
{
struct RegisteredTarget
{
    const char* name;
    TargetFunction function;
};

/** Every target registered in this program (replay builds). */
std::vector<RegisteredTarget>& registeredTargets();

/** Points HOME at a fresh temporary folder and starts JUCE, once per process. */
void initialiseOnce();

/** The input as a string, decoded as JUCE decodes a file's text. */
juce::String asText (const std::uint8_t* data, std::size_t size);

/** Writes the input to a file of that name in a scratch folder and returns it
    (`writeInputPart`). */
juce::File writeInputFile (const juce::String& fileName, const std::uint8_t* data, std::size_t size);

/** Makes the file from one input (or part of one), replacing whatever was there. An input
    that starts with a file-kind line makes something other than a plain file of its bytes,
    so the corpus can hold what a content folder may hold besides files:
    - "VARDEX-FUZZ-FILE:fifo": a named pipe (no writer ever opens it);
    - "VARDEX-FUZZ-FILE:device": a symbolic link to /dev/zero, which never ends;
    - "VARDEX-FUZZ-FILE:huge": a sparse file of 1 GiB, above every size limit, whose
      bytes after that line come first. */
void writeInputPart (const juce::File& file, const void* data, std::size_t size);

/** A scratch folder emptied for each input. */
juce::File scratchFolder();

/** Splits the input at each "\n--8<--\n" line into parts (for inputs made of several files). */
std::vector<juce::MemoryBlock> splitParts (const std::uint8_t* data, std::size_t size);

/** One processor for the whole run: construction is far slower than any input. */
VardexAudioProcessor& sharedProcessor();

/** Plays a chord through the processor for a few blocks and checks that every output
    sample is finite and within a sane bound, then releases the notes. */
void checkRendersFiniteAudio (juce::AudioProcessor& processor);

/** Saves the processor's state, loads it back and checks the second save equals the first:
    whatever an input left behind must still save as a state that loads. */
void checkStateRoundTrips (juce::AudioProcessor& processor);

/** True when every value is finite. */
bool allFinite (const float* values, int count);
}
