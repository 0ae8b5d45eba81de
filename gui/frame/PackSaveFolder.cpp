#include "gui/frame/PackSaveFolder.h"
#include "content/SampleLocation.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace calvet::PackSaveFolder
{
juce::String prepare (const juce::File& contentFolder, const juce::File& folder, const juce::String& whatIsSaved,
                      const juce::String& button)
{
    // No folder proposed (a page not attached to a plug-in state): the chooser starts where
    // it starts.
    if (folder == juce::File())
        return {};

    const auto pack = folder.getParentDirectory();
    const auto again = ", then press " + button.upToFirstOccurrenceOf ("...", false, false) + " again.";
    const auto intro = whatIsSaved + " are saved in the folder \"" + folder.getFullPathName() + "\", and it could not be made: ";

    // Checked by the names the file system has, level by level, as every list of the content
    // folder is: the folder, or a folder on its way, may be a link leading elsewhere, where
    // nothing saved would be listed.
    const bool inside = SampleLocation::staysInside (contentFolder, folder);
    const auto leadsOut = whatIsSaved + " are saved in the folder \"" + folder.getFullPathName() + "\", but it leads out "
                          "of the sound packs' folder \"" + contentFolder.getFullPathName() + "\" through a link, and nothing "
                          "saved there would be listed. Replace the link with a folder of its own" + again;
    if (folder.isDirectory())
        return inside ? juce::String() : leadsOut;

    // A missing pack is not made here: its folder may be one that a damaged setting names.
    if (! pack.isDirectory())
        return intro + "the sound pack's folder \"" + pack.getFullPathName() + "\" is missing. "
                       "Choose a sound pack that exists" + again;

    // A file, or a link that leads nowhere, in the folder's place stays as it is: it may be
    // something of the user's.
    if (folder.existsAsFile() || folder.isSymbolicLink())
        return intro + "a file named \"" + folder.getFileName() + "\" stands in its place. "
                       "Move or rename that file" + again;

    if (! inside)
        return leadsOut;

    const auto made = folder.createDirectory();
    if (folder.isDirectory())
        return {};

    const auto reason = made.failed() ? made.getErrorMessage() : juce::String ("it is still missing after it was made");
    return intro + reason + ". Make sure the sound pack's folder can be written to" + again;
}

void showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace calvet::PackSaveFolder
