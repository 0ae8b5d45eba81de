// The content folder's "Settings.txt" and the "<product> Data Location.txt" redirection
// file: both can be edited by hand or left half-written by a crash.
#include "fuzz/support/FuzzSupport.h"
#include "core/PluginState.h"

VARDEX_FUZZ_TARGET (settings_file)
{
    vardexfuzz::initialiseOnce();
    const auto parts = vardexfuzz::splitParts (data, size);

    calvet::PluginState probe (nullptr);
    const auto application = probe.getApplicationFolder();
    const juce::String product ("FuzzedProduct");
    const auto ownFolder = application.getChildFile (product);
    const auto redirection = application.getChildFile (product + " Data Location.txt");
    ownFolder.deleteRecursively();
    application.createDirectory();
    vardexfuzz::writeInputPart (redirection, parts[0].getData(), parts[0].getSize());

    // The redirection file alone decides where the data lives.
    calvet::PluginState state (nullptr);
    state.setProductName (product);
    const auto& dataFolder = state.getDataFolder();
    FUZZ_CHECK (state.isDataFolderMissing() ? dataFolder == ownFolder : dataFolder.isDirectory());
    const auto found = state.findDataFolderOf (product);
    FUZZ_CHECK (found == juce::File() || found.isDirectory());
    redirection.deleteFile();

    // Settings are read from the product's own folder, never from a redirected one here.
    if (parts.size() > 1)
    {
        ownFolder.createDirectory();
        vardexfuzz::writeInputPart (ownFolder.getChildFile ("Settings.txt"), parts[1].getData(), parts[1].getSize());
        calvet::PluginState withSettings (nullptr);
        withSettings.setProductName (product);
        FUZZ_CHECK (withSettings.getDataFolder() == ownFolder);
        if (auto settings = withSettings.loadSettings())
            FUZZ_CHECK (settings->getStringAttribute ("SkinName", withSettings.getSkinName()) == withSettings.getSkinName());
    }
    ownFolder.deleteRecursively();
}
