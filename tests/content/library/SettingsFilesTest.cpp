// "Settings.txt" and "Skin Settings.txt": read and written back byte for byte, colours
// read as the files hold them, and skin paths resolved only inside the expansions folder.
#include <gtest/gtest.h>
#include "content/library/SettingsFiles.h"
#include "content/library/SkinColours.h"
#include "core/PluginState.h"
#include "support/TestEnvironment.h"
#include <juce_audio_utils/juce_audio_utils.h>

namespace SettingsFilesTests
{

namespace
{
// Raw bytes are compared, not text, so a changed line ending or encoding shows up as a difference.
// A file that can't be opened gives an empty block, because the result of loadFileAsData is
// dropped.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}
}

// Writes both files once, keeps their bytes, then sends each through read, set and write, and
// expects the same bytes again.
TEST (SettingsFiles, SettingsAndSkinSettingsRoundTripByteForByte)
{
    const auto content = vardextest::makeTemporaryFolder ("settingsRoundTrip");
    const auto skin = content.getChildFile ("Expansions/Factory/Skins/Blue");
    ASSERT_TRUE (skin.createDirectory());

    // As the files are written: the settings through the plug-in state, the skin colours
    // here, each with an attribute of its own that must survive.
    calvet::PluginState state (nullptr);
    state.setDataFolder (content);
    juce::XmlElement settings ("Settings");
    // No field of GeneralSettings stands for this attribute. It survives because
    // writeGeneralSettings sets its values on the element it is handed and leaves the rest of it
    // alone.
    settings.setAttribute ("Extra", "kept");
    SettingsFiles::GeneralSettings values;
    values.skinName = "Blue";
    // Backslashes separate the folders in the stored path on every platform; skinSettingsFile must
    // still turn it into the folder created above.
    values.skinPath = "Factory\\Skins\\Blue";
    values.disableTooltips = true;
    SettingsFiles::writeGeneralSettings (settings, values);
    state.saveSettings (settings);

    juce::XmlElement skinXml ("MySkin");
    skinXml.setAttribute ("Designer", "someone");
    SkinColours colours;
    colours.main = juce::Colour (0xff102030);
    colours.writeTo (skinXml);
    const auto skinFile = SettingsFiles::skinSettingsFile (content, values.skinPath);
    ASSERT_TRUE (SettingsFiles::writeXmlFile (skinXml, skinFile));

    const auto settingsFile = content.getChildFile ("Settings.txt");
    const auto settingsBefore = bytesOf (settingsFile), skinBefore = bytesOf (skinFile);
    // The header ends in CR LF and is followed by an empty line, which a plain XML writer with
    // other settings would not reproduce.
    EXPECT_TRUE (settingsFile.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings"));

    // Read, set the same values again, write: the same bytes.
    auto reread = state.loadSettings();
    ASSERT_NE (reread, nullptr);
    const auto readBack = SettingsFiles::readGeneralSettings (reread.get());
    EXPECT_EQ (readBack.skinPath, values.skinPath);
    EXPECT_TRUE (readBack.disableTooltips);
    // Rainbow was never set above, so this shows that an untouched switch goes through the file as
    // off.
    EXPECT_FALSE (readBack.rainbow);
    SettingsFiles::writeGeneralSettings (*reread, readBack);
    state.saveSettings (*reread);
    EXPECT_EQ (bytesOf (settingsFile), settingsBefore);

    auto skinReread = SettingsFiles::loadXmlFile (skinFile);
    ASSERT_NE (skinReread, nullptr);
    // The colours go back into the element they were read from, which is what keeps "Designer",
    // the root tag and the attribute order.
    SkinColours::fromXml (skinReread.get()).writeTo (*skinReread);
    ASSERT_TRUE (SettingsFiles::writeXmlFile (*skinReread, skinFile));
    EXPECT_EQ (bytesOf (skinFile), skinBefore);
    EXPECT_EQ (skinReread->getTagName(), "MySkin");
    EXPECT_EQ (skinReread->getStringAttribute ("Designer"), "someone");
}

TEST (SettingsFiles, ColoursReadAsTheFileHoldsThemAndAreWrittenOpaque)
{
    struct Case { const char* text; juce::uint32 expected; };
    // Alpha is forced to ff: "80ff0000" gives 0xffff0000. Characters that are not hex digits are
    // skipped, so "0x123" reads as 0123, and of nine digits the first drops out of the 32 bits:
    // "1ffadff2f" gives ffadff2f. Text with no digits gives opaque black.
    const Case cases[] = {
        { "ffadff2f", 0xffadff2f }, { "80ff0000", 0xffff0000 }, { "#FF00ff00", 0xff00ff00 },
        { "0x123", 0xff000123 },    { "1ffadff2f", 0xffadff2f }, { "", 0xff000000 }, { "zz", 0xff000000 },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement e ("S");
        e.setAttribute ("Colour", c.text);
        EXPECT_EQ (SettingsFiles::readColour (e, "Colour").getARGB(), c.expected) << c.text;
    }
    EXPECT_EQ (SettingsFiles::colourText (juce::Colour (0xffadff2f)), "ffadff2f");

    // An element without attributes and a null element differ: the first reads its main colour as
    // black, the second yields the default colours.
    juce::XmlElement missing ("S");
    const auto fromEmpty = SkinColours::fromXml (&missing);
    EXPECT_EQ (fromEmpty.main, juce::Colours::black);
    const auto defaults = SkinColours::fromXml (nullptr);
    EXPECT_EQ (defaults.main.getARGB(), 0xffadff2fu);
    EXPECT_EQ (defaults.modulation, defaults.main);

    juce::XmlElement written ("SkinSettings");
    defaults.writeTo (written);
    juce::StringArray names;
    for (int i = 0; i < written.getNumAttributes(); ++i)
        names.add (written.getAttributeName (i));
    // The order matters as well as the names: new attributes are appended as they are set, so the
    // order of the calls in writeTo decides the bytes of a new file.
    EXPECT_EQ (names.joinIntoString (","), "Colour,LogoColour,PopupBackColour,PopupTextColour,KeysColour,"
                                           "KeysOutlineColour,EnvPointColour,EnableOn,EnableOff,ModColour");
}

TEST (SettingsFiles, SkinPathsResolveOnlyInsideTheExpansionsFolder)
{
    const auto content = vardextest::makeTemporaryFolder ("skinPaths");
    const auto expansions = content.getChildFile ("Expansions");
    struct Case { const char* path; const char* expected; };
    // A null expectation means the path must be refused. "Factory/../../outside" starts inside,
    // but the first ".." returns to Expansions and the second leaves it, so looking only at the
    // start of a path would not be enough.
    const Case cases[] = {
        { "Factory\\Skins\\Blue", "Factory/Skins/Blue" },
        { "Factory/Skins/Blue", "Factory/Skins/Blue" },
        { "..\\..\\etc", nullptr },
        { "Factory/../../outside", nullptr },
        { "/etc", nullptr },
        { "C:\\Skins", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto file = SettingsFiles::skinSettingsFile (content, c.path);
        if (c.expected == nullptr)
            EXPECT_EQ (file, juce::File()) << c.path;
        else
            EXPECT_EQ (file, expansions.getChildFile (c.expected).getChildFile ("Skin Settings.txt")) << c.path;
        // The write comes first in the condition, so it is tried for each path. A refused path
        // must make it return false; for the others either result passes.
        EXPECT_FALSE (SettingsFiles::writeXmlFile (juce::XmlElement ("S"), file) && c.expected == nullptr) << c.path;
    }
}

TEST (SkinColours, MainColourReachesEveryIdItDrivesAndTintKeepsAlpha)
{
    juce::LookAndFeel_V4 lf;
    SkinColours colours;
    colours.main = juce::Colour (0xff2050e0);
    colours.modulation = juce::Colour (0xffe02050);
    colours.applyTo (lf);

    EXPECT_EQ (lf.findColour (0xd56d), colours.main);
    EXPECT_EQ (lf.findColour (juce::Slider::rotarySliderFillColourId), colours.main);
    EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId), colours.main);
    EXPECT_EQ (lf.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId), colours.main);
    // Some ids take the main colour with a lower alpha: 204 is 80 % of 255, and 102 below is 40 %.
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), colours.main.withAlpha ((juce::uint8) 204));
    EXPECT_EQ (lf.findColour (juce::ScrollBar::backgroundColourId), colours.main.withAlpha ((juce::uint8) 102));
    EXPECT_EQ (lf.findColour (juce::ToggleButton::textColourId), juce::Colours::white); // contrasts with a dark blue
    EXPECT_EQ (lf.findColour (34), colours.modulation);
    EXPECT_EQ (lf.findColour (234), colours.enableOn);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::black); // against white text

    // The image starts cleared, so pixels 2 and 3 stay fully transparent.
    juce::Image logo (juce::Image::ARGB, 4, 1, true);
    logo.setPixelAt (0, 0, juce::Colours::white);
    logo.setPixelAt (1, 0, juce::Colours::white.withAlpha ((juce::uint8) 128));
    tintImage (logo, juce::Colours::red);
    EXPECT_EQ (logo.getPixelAt (0, 0), juce::Colours::red);
    // Small tolerances, because ARGB images hold colours multiplied by their alpha in 8 bits, and
    // reading a half-transparent pixel back rounds.
    EXPECT_NEAR (logo.getPixelAt (1, 0).getAlpha(), 128, 1);
    EXPECT_NEAR (logo.getPixelAt (1, 0).getRed(), 255, 2);
    EXPECT_EQ (logo.getPixelAt (2, 0).getAlpha(), 0);
}

} // namespace SettingsFilesTests
