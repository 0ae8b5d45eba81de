#include "gui/synth/LfoShapeExport.h"
#include "gui/synth/WaveCycleFile.h"

juce::File LfoShapeExport::withWavExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.hasFileExtension ("wav"))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + ".wav");
}

bool LfoShapeExport::write (const float* values, int count, const juce::File& target)
{
    if (values == nullptr || target == juce::File() || target.isDirectory())
        return false;

    // An output stream opened on an existing file writes after its old bytes, so the new
    // file is written aside and only then replaces the target.
    juce::TemporaryFile temporary (target);
    if (! WaveCycleFile::write (temporary.getFile(), values, count, numSamples))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
