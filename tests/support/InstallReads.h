#pragma once

// Where an install of a sound-pack archive reads what: a fault after so many bytes read in
// all (support/ReadFaults.h) fails the install at a chosen entry of its write pass, after the
// check pass has read the whole archive once.
#include "support/ReadFaults.h"
#include "content/library/PackArchive.h"
#include <juce_core/juce_core.h>
#include <limits>
#include <vector>

namespace vardextest
{
/** A sound-pack archive for failing installs: the pack "P" with files of several folders
    (one of them, "P\\A.txt", a file a user may have already), and one entry of another
    folder "Q", last. Entries are stored, as packs are zipped. */
inline juce::File writeInstallArchive (const juce::File& archive)
{
    const juce::String filler = juce::String::repeatedString ("0123456789", 300);
    const std::pair<const char*, juce::String> entries[] = {
        { "P\\Samples\\1.bin", filler },
        { "P\\A.txt", "theirs" },
        { "P\\Samples\\Deep\\2.bin", filler },
        { "P\\Presets\\BASS\\3.vardexPreset", "<PluginState/>" + filler },
        { "Q\\4.bin", filler },
    };
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data.toRawUTF8(), data.getNumBytesAsUTF8(), true), 0, name,
                          juce::Time (2026, 0, 1, 12, 0));
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
        return {};
    return archive;
}

/** Counts for failing the write pass of an install of archive into an expansions folder
    where none of its files exists yet: for each entry, a count of bytes read in all at
    which the install is half way through reading that entry as it writes it. Measured on
    an install into a scratch folder: the write pass asks the stop check once before each
    entry, and those are the last times it is asked. Empty when the install fails. */
inline std::vector<juce::int64> bytesReadHalfWayThroughEachWrittenEntry (const juce::File& archive,
                                                                        const juce::File& scratch)
{
    const int entries = juce::ZipFile (archive).getNumEntries();
    std::vector<juce::int64> asked;
    juce::int64 total = 0;
    {
        ReadFault counting (archive, ReadFault::Kind::errorAfterBytes, std::numeric_limits<juce::int64>::max());
        std::atomic<double> progress { 0.0 };
        scratch.deleteRecursively();
        scratch.createDirectory();
        const auto result = PackArchive::unzipArchive (scratch, archive, progress, [&]
        {
            asked.push_back (counting.bytesRead());
            return false;
        });
        total = counting.bytesRead();
        scratch.deleteRecursively();
        if (! counting.armed || result.failed() || (int) asked.size() < entries)
            return {};
    }

    std::vector<juce::int64> starts (asked.end() - entries, asked.end());
    starts.push_back (total);
    std::vector<juce::int64> halfWay;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        halfWay.push_back (starts[i] + (starts[i + 1] - starts[i]) / 2);
    return halfWay;
}

/** Every file and folder below folder with each file's bytes: two equal trees hold the same. */
inline juce::String treeWithContents (const juce::File& folder)
{
    juce::StringArray lines;
    for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = e.getFile();
        auto line = file.getRelativePathFrom (folder);
        if (file.existsAsFile())
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            line << " = " << data.toBase64Encoding();
        }
        lines.add (line);
    }
    lines.sort (false);
    return lines.joinIntoString ("\n");
}
} // namespace vardextest
