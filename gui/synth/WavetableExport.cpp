#include "gui/synth/WavetableExport.h"
#include "gui/synth/WaveCycleFile.h"
#include "content/BoundedChunkInputStream.h"
#include "core/FileInput.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** A written file is only trusted once it reads back whole: a full disk shows up here. */
bool readsBackWhole (const juce::File& file)
{
    auto opened = calvet::openRegularFile (file);
    if (opened == nullptr)
        return false; // gone or unreadable since it was written: a reader would read a null stream
    // Read as every frame is read, so that a read that fails part way ends the check.
    auto* stream = new calvet::BoundedChunkInputStream (std::move (opened));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));
    return reader != nullptr && ! stream->hasReadFailed() && reader->numChannels == 1 && reader->bitsPerSample == 24
           && reader->lengthInSamples == WavetableExport::samplesPerFrame;
}
} // namespace

juce::File WavetableExport::folderFor (const juce::File& chosen)
{
    return chosen == juce::File() ? chosen : chosen.withFileExtension (".wt");
}

bool WavetableExport::write (const std::vector<std::vector<float>>& frames, const juce::File& target, juce::String& error)
{
    if (frames.empty())
    {
        error = "There are no frames to export.";
        return false;
    }
    if (target == juce::File())
    {
        error = "No folder was chosen.";
        return false;
    }
    if (target.existsAsFile())
    {
        error = "\"" + target.getFileName() + "\" exists and is not a wavetable folder; it was left as it is.";
        return false;
    }

    const auto parent = target.getParentDirectory();
    if (! parent.createDirectory())
    {
        error = "The folder \"" + parent.getFullPathName() + "\" cannot be created.";
        return false;
    }

    const auto staging = parent.getNonexistentChildFile ("." + target.getFileName() + "-export", {}, false);
    if (! staging.createDirectory())
    {
        error = "Nothing can be written in \"" + parent.getFullPathName() + "\".";
        return false;
    }

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto file = staging.getChildFile (juce::String ((int) i + 1) + ".wav");
        if (! WaveCycleFile::write (file, frames[i].data(), (int) frames[i].size(), samplesPerFrame) || ! readsBackWhole (file))
        {
            staging.deleteRecursively();
            error = "The frame file \"" + file.getFileName() + "\" could not be written in \""
                    + parent.getFullPathName() + "\".";
            return false;
        }
    }

    // The old folder steps aside (a link is moved as a link, never followed) and comes back
    // when the new one cannot take its place.
    juce::File previous;
    if (target.exists())
    {
        previous = parent.getNonexistentChildFile ("." + target.getFileName() + "-previous", {}, false);
        if (! target.moveFileTo (previous))
        {
            staging.deleteRecursively();
            error = "\"" + target.getFileName() + "\" cannot be replaced.";
            return false;
        }
    }

    if (! staging.moveFileTo (target))
    {
        if (previous != juce::File())
            previous.moveFileTo (target);
        staging.deleteRecursively();
        error = "\"" + target.getFileName() + "\" cannot be replaced.";
        return false;
    }

    if (previous != juce::File())
        previous.deleteRecursively();
    return true;
}
