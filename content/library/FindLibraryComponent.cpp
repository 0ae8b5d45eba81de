#include "content/library/FindLibraryComponent.h"
#include "content/library/PresetBrowser.h"
#include "content/library/SettingsComponent.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SettingsHost.h"
#include "content/SampleLocation.h"
#include "core/PluginState.h"

FindLibraryComponent::FindLibraryComponent()
    : button (TRANS ("Locate the folder containing the \"Vardex\" Content..."))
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

juce::File FindLibraryComponent::dataLocationFile (const juce::File& applicationFolder)
{
    return applicationFolder.getChildFile ("Vardex Data Location.txt");
}

bool FindLibraryComponent::holdsContent (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.getChildFile ("Settings.txt").existsAsFile()
           && folder.getChildFile ("Expansions").isDirectory();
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

    juce::XmlElement location ("Data");
    location.setAttribute ("Location", folder.getFullPathName());
    const auto file = dataLocationFile (state->getApplicationFolder());
    if (! file.getParentDirectory().createDirectory() || ! SettingsFiles::writeXmlFile (location, file))
        return false;

    state->setDataFolder (folder);
    const auto expansions = folder.getChildFile ("Expansions");
    state->setPresetLocation (expansions, "vardexPreset");
    // The oscillator and LFO waves load from the new folder too, as they would in an
    // instance started with it.
    state->setWavetableFolder (expansions, "*.wt");
    state->setWaveFolder (expansions, "*.wav");

    auto* settings = host != nullptr ? host->getSettingsPage() : nullptr;
    if (host != nullptr)
    {
        if (settings != nullptr)
            host->loadSkinImages (settings->getSkinPath());
        host->setWavetableList (SampleLocation::findExpansionWavetables (state->getPresetFolder()));
        host->buildSampleMenu();
        if (auto* browser = host->getPresetBrowser())
            browser->setRoots (state->getCurrentPackFolder().getChildFile ("Presets"),
                               state->getPresetFolder().getChildFile ("Favorites").getChildFile ("Presets"));
        if (settings != nullptr)
            settings->setup (state, host);
    }
    // Checked from the sound packs' folder like every list: a factory pack that is a link
    // leading out is read from no more than it is listed.
    state->loadPresetFile (SampleLocation::fixedFile (expansions, "Factory/Presets/Halvern Sound/Init.vardexPreset"));

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    return true;
}

void FindLibraryComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    auto text = [&] (const char* line, juce::Colour colour, float fontHeight, float x, float y, float rw, float rh)
    {
        g.setColour (colour);
        g.setFont (juce::Font (fontHeight).withTypefaceStyle ("Regular"));
        g.drawText (TRANS (line), juce::Rectangle<float> (w * x, h * y, w * rw, h * rh).toNearestInt(),
                    juce::Justification::centred, true);
    };

    g.fillAll (juce::Colour (15, 15, 15));
    text ("Opps.. Vardexs Content was not found!", juce::Colours::white, 60.0f, 0.1365f, 0.1236f, 0.7341f, 0.0727f);
    text ("Please note that any future Expansions you purchase must also be installed to this folder!",
          juce::Colour (255, 124, 69), 34.0f, 0.0235f, 0.9018f, 0.9506f, 0.0582f);
    text ("The Content for Vardex was not found at the default location.", juce::Colours::white, 44.0f,
          0.0047f, 0.2982f, 0.9929f, 0.0436f);
    text ("Maybe you moved it or installed it to another location. ", juce::Colours::white, 44.0f,
          0.0047f, 0.4145f, 0.9929f, 0.0436f);
    text ("Click the button below to locate the Content Folder \"Vardex\" on your computer, then hit OK.",
          juce::Colours::white, 44.0f, 0.0047f, 0.5236f, 0.9929f, 0.0436f);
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
