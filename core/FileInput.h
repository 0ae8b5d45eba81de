#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace calvet
{

/** True when the file is a regular file once links are followed: not a folder, named pipe,
    device or socket. Does not open it. */
bool isRegularFile (const juce::File& file);

/** Opens a file for reading only when it is a regular file, or returns null.

    Every file of the content folder, the settings files and whatever the user picks is read
    through here. A named pipe blocks its reader until some other program writes into it
    (for ever, when none does), and a device such as /dev/zero never ends; JUCE's own file
    stream opens either without a question. The file is opened without waiting and its type
    is checked on the open file itself, so what is read is what was checked. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

/** Reads a whole regular file of at most maxBytes bytes. Returns false, with the reason in
    `error` when one is given, for a missing or non-regular file, one larger than maxBytes
    (checked before anything is read) or a failed read. */
bool readFileBytes (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& data,
                    juce::String* error = nullptr);

/** The text of a regular file of at most maxBytes bytes, decoded as `textFromBytes` decodes
    it; false as `readFileBytes`. */
bool readTextFile (const juce::File& file, std::size_t maxBytes, juce::String& text,
                   juce::String* error = nullptr);

} // namespace calvet
