#pragma once

#include <juce_core/juce_core.h>
#include "tools/common/RunProcess.h"

namespace benchsupport
{
/** A home folder whose content folder holds the Factory pack, as an installed instrument has,
    made once per process in the temporary folder under the given name, so renders and loads
    use the default wavetables. */
inline juce::File factoryContentHome (const juce::String& folderName)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (folderName);
    auto content = folder.getChildFile (".config/CalvetVST/Vardex");
    content.createDirectory();
    content.getChildFile ("Settings.txt").create();
    juce::String output;
    vardextools::runProcess ({ VARDEX_CONTENT_TOOL_PATH, "factory-pack", content.getFullPathName() }, output);
    return folder;
}
} // namespace benchsupport
