#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

/** Packing a sound pack into one archive for sharing, and installing such an archive
    into the expansions folder. Both run on a worker thread: they report progress through
    an atomic and ask a stop check between entries (and between reads of one entry).

    An archive is a plain ZIP (JUCE's ZipFile::Builder, stored entries, UTF-8 names) with
    one entry per file of the pack, named by its path relative to the expansions folder
    with "\" separators, so packs made on any system unpack on any other. */
namespace PackArchive
{
using StopCheck = std::function<bool()>;

/** Caps on what one archive may unpack to; an archive beyond them is refused whole. */
struct Limits
{
    int maxEntries = 20000;
    juce::int64 maxTotalBytes = (juce::int64) 4 << 30;
};

/** The folders every sound pack has, in the order they are made. */
const juce::StringArray& standardSubFolders();

/** Makes the pack folder and its standard sub-folders (existing ones are kept).
    Returns whether the pack folder exists afterwards. */
bool makeStandardSubFolders (const juce::File& packFolder);

/** The archive written for a pack: <root>/<pack name>.vardexExpansion. */
juce::File archiveFor (const juce::File& root, const juce::String& packName);

/** Writes <root>/<packName>.vardexExpansion from every file below <root>/<packName>
    (hidden files included, symbolic links left out: they could point anywhere). The
    archive is written to a temporary file beside it and moved into place only when every
    byte was written; an existing archive is replaced only then. Progress runs from 0 to
    (i + 0.5) / n before entry i and always ends at 1, whatever the outcome. */
juce::Result zipPack (const juce::File& root, const juce::String& packName,
                      std::atomic<double>& progress, const StopCheck& shouldStop);

/** Installs an archive into root, never overwriting what exists. The archive is checked
    whole before anything is written: entries that are absolute or climb out with "..",
    entries whose first name begins with "~" (a home folder to JUCE's paths), symbolic-link
    entries, paths longer than the system allows, more entries or bytes than
    the limits allow, and data that is truncated or does not match the sizes the archive
    records are refused with one message naming the reason.

    Nothing is written through a link: an entry whose own place in root holds anything (a
    file, a folder, or a link of any kind, even one that leads nowhere) is kept as it is and
    skipped, and an entry whose way there passes a folder that is a link fails the install.
    An install that fails or is stopped while it writes (the archive stops being readable, a
    file cannot be made or written whole) takes away every file and folder it made, and only
    those, so root is left as it was, and says that nothing was installed: each is removed by
    its name from the folder it was made in, reached from root one name at a time without
    following a link, and only while that name still holds the very file or (empty) folder
    made there; what was moved or swapped meanwhile stays. When the install
    succeeds, each pack folder a written file lies in (the top folder of its path) gets its
    standard sub-folders; the archive's own name makes no folder, since a renamed download
    ("Night Drive 2") may hold another pack. extracted (when given) receives the number of
    files the install added (0 when it failed). Progress always ends at 1. */
juce::Result unzipArchive (const juce::File& root, const juce::File& archive,
                           std::atomic<double>& progress, const StopCheck& shouldStop,
                           const Limits& limits = {}, int* extracted = nullptr);

/** True when an entry name names a place inside the folder it is unpacked into: not
    absolute (no leading separator, no drive), no ".." part, either separator accepted. */
bool isContainedEntryName (const juce::String& name);
} // namespace PackArchive
