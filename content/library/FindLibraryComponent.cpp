#include "content/library/FindLibraryComponent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SettingsHost.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"
#include "core/QuixAudioProcessor.h"
#include "gui/frame/SkinImages.h"

FindLibraryComponent::FindLibraryComponent (Reason why)
    : reason (why), button (TRANS ("Locate the folder containing the \"Vardex\" Content..."))
{
    button.setName ("new button");
    addAndMakeVisible (button);
    button.addListener (this);

    chooseFolder = [this] (std::function<void (const juce::File&)> done)
    {
        chooser = std::make_unique<juce::FileChooser> (TRANS ("Locate Content..."), juce::File(), "*", true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [done] (const juce::FileChooser& fc)
                              {
                                  if (! fc.getResults().isEmpty())
                                      done (fc.getResult());
                              });
    };
    showAlert = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message,
                                            TRANS ("Ok"), TRANS ("Cancel"), nullptr, nullptr);
    };
    setSize (1700, 1100);
}

FindLibraryComponent::~FindLibraryComponent() = default;

void FindLibraryComponent::setReason (Reason newReason)
{
    if (reason != newReason)
    {
        reason = newReason;
        repaint();
    }
}

juce::File FindLibraryComponent::dataLocationFile (const juce::File& applicationFolder)
{
    return applicationFolder.getChildFile ("Vardex Data Location.txt");
}

bool FindLibraryComponent::holdsContent (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.getChildFile ("Settings.txt").existsAsFile()
           && folder.getChildFile ("Expansions").isDirectory();
}

bool FindLibraryComponent::holdsSoundPacks (const juce::File& expansions)
{
    return ! SampleLocation::findChildrenInside (expansions, expansions, juce::File::findDirectories).isEmpty();
}

std::optional<FindLibraryComponent::Reason> FindLibraryComponent::whatIsMissing (const juce::File& contentFolder,
                                                                               const juce::String& skinPath)
{
    const auto expansions = contentFolder.getChildFile ("Expansions");
    if (! holdsSoundPacks (expansions))
        return Reason::soundPacksMissing;
    // A skin is looked for as the editor looks for it: the named one, else one to fall back to.
    if (! SkinImages::resolve (expansions, skinPath, true).hasSkin())
        return Reason::skinsMissing;
    return std::nullopt;
}

juce::String FindLibraryComponent::refusalFor (const juce::File& folder) const
{
    // With no content folder at all, any folder holding the content is a step on: the page
    // that may follow names what that folder lacks.
    if (reason == Reason::contentFolderMissing)
        return {};

    auto* settings = host != nullptr ? host->getSettingsPage() : nullptr;
    const auto missing = whatIsMissing (folder, settings != nullptr ? settings->getSkinPath() : juce::String());
    if (! missing.has_value())
        return {};

    const auto path = folder.getFullPathName();
    const bool inUse = state != nullptr && folder == state->getDataFolder();
    juce::String why;
    if (*missing == Reason::soundPacksMissing)
        why = inUse ? TRANS ("It is the content folder in use, and its sound packs are still missing.")
                    : TRANS ("Its sound packs are missing too.");
    else
        why = inUse ? TRANS ("It is the content folder in use, and its sound packs still hold no skin.")
                    : TRANS ("Its sound packs hold no skin either.");

    const auto remedy = *missing == Reason::soundPacksMissing ? TRANS ("Reinstall the sound packs into it with")
                                                              : TRANS ("Reinstall the Factory pack, which holds the skins, with");
    return TRANS ("Choosing") + " \"" + path + "\" " + TRANS ("would change nothing: the editor would still have nothing to draw.")
           + "\n" + why + "\n" + remedy + ":\nvardex-content install \"" + path + "\"";
}

bool FindLibraryComponent::locate (const juce::File& folder)
{
    if (state == nullptr)
        return false;

    if (! holdsContent (folder))
    {
        if (showAlert)
            showAlert (TRANS ("Wrong Folder!"), TRANS ("Did not find the content at ...") + folder.getFullPathName());
        return false;
    }

    // A folder that would bring this page straight back is not taken: nothing is written or
    // re-pointed, and the message says what the folder lacks and how to mend it.
    if (const auto refusal = refusalFor (folder); refusal.isNotEmpty())
    {
        if (showAlert)
            showAlert (TRANS ("Nothing would change"), refusal);
        return false;
    }

    juce::XmlElement location ("Data");
    location.setAttribute ("Location", folder.getFullPathName());
    const auto file = dataLocationFile (state->getApplicationFolder());
    if (! file.getParentDirectory().createDirectory() || ! SettingsFiles::writeXmlFile (location, file))
        return false;

    // When only the sound packs were missing, the patch stays as it is: it is saved before
    // the content is re-pointed and restored after, as a host restores it, so that its
    // tables and sample load from the packs now found (re-pointing may load a preset).
    juce::MemoryBlock patch;
    auto* processor = reason != Reason::contentFolderMissing ? state->getOwner() : nullptr;
    if (processor != nullptr)
        processor->getStateInformation (patch);

    state->setDataFolder (folder);
    const auto expansions = folder.getChildFile ("Expansions");
    state->setPresetLocation (expansions, "vardexPreset");
    // The oscillator and LFO waves load from the new folder too, as they would in an
    // instance started with it.
    state->setWavetableFolder (expansions, "*.wt");
    state->setWaveFolder (expansions, "*.wav");
    if (processor != nullptr && patch.getSize() > 0)
        processor->setStateInformation (patch.getData(), (int) patch.getSize());

    auto* settings = host != nullptr ? host->getSettingsPage() : nullptr;
    if (host != nullptr)
    {
        // The settings page reads the located folder's settings first: its skin is the one
        // drawn, as in an editor opened on that folder.
        if (settings != nullptr)
        {
            settings->setup (state, host);
            host->loadSkinImages (settings->getSkinPath());
        }
        host->setWavetableList (SampleLocation::findExpansionWavetables (state->getPresetFolder()));
        host->buildSampleMenu();
        if (auto* browser = host->getPresetBrowser())
            browser->setRoots (state->getCurrentPackFolder().getChildFile ("Presets"),
                               state->getPresetFolder().getChildFile ("Favorites").getChildFile ("Presets"));
    }
    // Checked from the sound packs' folder like every list: a factory pack that is a link
    // leading out is read from no more than it is listed.
    if (reason == Reason::contentFolderMissing)
        state->loadPresetFile (SampleLocation::fixedFile (expansions, "Factory/Presets/Halvern Sound/Init.vardexPreset"));

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // The main screen covers itself again if the folder holds no skin to draw it with.
    if (host != nullptr)
        host->contentLocated();
    return true;
}

std::vector<FindLibraryComponent::Line> FindLibraryComponent::getLines() const
{
    const juce::Colour white (juce::Colours::white), orange (255, 124, 69), grey (190, 190, 190);
    const auto row = [] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h); };

    if (reason == Reason::contentFolderMissing)
        return {
            { TRANS ("Opps.. Vardexs Content was not found!"), white, 60.0f, row (0.1365f, 0.1236f, 0.7341f, 0.0727f) },
            { TRANS ("Please note that any future Expansions you purchase must also be installed to this folder!"),
              orange, 34.0f, row (0.0235f, 0.9018f, 0.9506f, 0.0582f) },
            { TRANS ("The Content for Vardex was not found at the default location."), white, 44.0f,
              row (0.0047f, 0.2982f, 0.9929f, 0.0436f) },
            { TRANS ("Maybe you moved it or installed it to another location. "), white, 44.0f,
              row (0.0047f, 0.4145f, 0.9929f, 0.0436f) },
            { TRANS ("Click the button below to locate the Content Folder \"Vardex\" on your computer, then hit OK."),
              white, 44.0f, row (0.0047f, 0.5236f, 0.9929f, 0.0436f) },
        };

    // The content folder is there: the page names it, says what it lacks and the ways back
    // (mend it where it is, or choose a folder that holds what is missing).
    const auto content = state != nullptr ? state->getDataFolder().getFullPathName() : juce::String();
    const bool noSkins = reason == Reason::skinsMissing;
    return {
        { noSkins ? TRANS ("Vardex's skins were not found!") : TRANS ("Vardex's sound packs were not found!"), white, 60.0f,
          row (0.1365f, 0.1236f, 0.7341f, 0.0727f) },
        { noSkins ? TRANS ("The sound packs are there, but none holds a skin, so the editor has nothing to draw:")
                  : TRANS ("The content folder holds no sound packs, so the editor has nothing to show:"),
          white, 44.0f, row (0.0047f, 0.2582f, 0.9929f, 0.0436f) },
        { content, grey, 34.0f, row (0.0235f, 0.3236f, 0.9506f, 0.0436f) },
        { noSkins ? TRANS ("The skins come with the Factory pack: reinstall it, then open Vardex again.")
                  : TRANS ("Put its \"Expansions\" folder back, or reinstall the sound packs, then open Vardex again."),
          white, 44.0f, row (0.0047f, 0.4145f, 0.9929f, 0.0436f) },
        { noSkins ? TRANS ("Or click the button below to choose a content folder whose sound packs hold a skin.")
                  : TRANS ("Or click the button below to choose the folder that holds \"Settings.txt\" and \"Expansions\"."),
          white, 44.0f, row (0.0047f, 0.5236f, 0.9929f, 0.0436f) },
        { TRANS ("To reinstall the Factory pack: vardex-content install") + " \"" + content + "\"", orange, 34.0f,
          row (0.0235f, 0.9018f, 0.9506f, 0.0582f) },
    };
}

void FindLibraryComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (15, 15, 15));
    for (const auto& line : getLines())
    {
        g.setColour (line.colour);
        g.setFont (juce::Font (line.fontHeight).withTypefaceStyle ("Regular"));
        const auto area = juce::Rectangle<float> (w * line.area.getX(), h * line.area.getY(),
                                                  w * line.area.getWidth(), h * line.area.getHeight()).toNearestInt();
        g.drawText (line.text, area, juce::Justification::centred, true);
    }
}

void FindLibraryComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    button.setBounds (juce::Rectangle<float> (w * 0.2682f, h * 0.7564f, w * 0.4612f, h * 0.0654f).toNearestInt());
}

void FindLibraryComponent::buttonClicked (juce::Button* clicked)
{
    if (clicked != &button || ! chooseFolder)
        return;
    juce::Component::SafePointer<FindLibraryComponent> safe (this);
    chooseFolder ([safe] (const juce::File& folder)
    {
        if (safe != nullptr)
            safe->locate (folder);
    });
}
