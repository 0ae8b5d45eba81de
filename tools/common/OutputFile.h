#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <sys/stat.h>

/** How the tools write the files they are asked for: whole or not at all, and never over
    something that is not a file. */
namespace vardextools
{
/** Writes target through write(), which fills the temporary file it is given beside the
    target and says whether every byte went out; only then is the temporary renamed over
    the target, so a full disk or a failed write leaves no truncated file behind and is an
    error, not a success. A target that exists but is no regular file (a device such as
    /dev/null, a named pipe, a folder) is refused: renaming over it would remove it. */
inline bool writeOutputFile (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write,
                             juce::String& error)
{
    struct stat info {};
    if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
    {
        error = "cannot write " + target.getFullPathName() + ": it is not a regular file";
        return false;
    }
    if (! target.getParentDirectory().createDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": its folder cannot be made";
        return false;
    }

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (! write (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

/** A writer for writeOutputFile: the bytes written by fill() into a stream on the file,
    flushed, with the stream's status checked. */
inline bool writeThroughStream (const juce::File& file, const std::function<bool (juce::OutputStream&)>& fill)
{
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! fill (stream))
        return false;
    stream.flush();
    return stream.getStatus().wasOk();
}

/** writeOutputFile with the given bytes as the file's whole content (a saved state blob). */
inline bool writeOutputBytes (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& error)
{
    return writeOutputFile (target, [&bytes] (const juce::File& temporary)
    {
        return writeThroughStream (temporary, [&bytes] (juce::OutputStream& out)
        {
            return out.write (bytes.getData(), bytes.getSize());
        });
    }, error);
}
} // namespace vardextools
