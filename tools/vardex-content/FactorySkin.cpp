#include "tools/vardex-content/FactorySkin.h"
#include "tools/vardex-content/SkinArt.h"
#include "content/library/SettingsFiles.h"
#include "content/library/SkinColours.h"

namespace vardexcontent
{
using namespace skinart;

namespace
{
/** One image button: its three file names (pressed = on, plain = off, hover) and its picture. */
struct ButtonRow
{
    const char* onFile;
    const char* offFile;
    const char* hoverFile;
    int width, height;      // the button's design size on the main screen
    ButtonKind kind;
    const char* label;      // the plain and hover label
    const char* onLabel;    // the pressed label when it differs (the mono switch reads MONO when on)
    ButtonGlyph glyph;
};

constexpr auto toggle = ButtonKind::toggle;
constexpr auto push = ButtonKind::push;
constexpr auto pageAbove = ButtonKind::tabAbove;
constexpr auto pageBelow = ButtonKind::tabBelow;
constexpr auto noGlyph = ButtonGlyph::none;

// Design sizes: the buttons' bounds on the main screen; a centre tab is 880 / 5 x 603 * 0.074,
// a modulation tab 1456 / 9 x 328 * 0.135.
const ButtonRow buttonRows[] = {
    { "03-Sub-Osc-On-Pressed.png", "03-Sub-Osc-On.png", "03-Sub-Osc-On-Hover.png", 66, 56, toggle, "SUB", nullptr, noGlyph },
    { "05_NOISE_OSC_ON_PRESSED.png", "05_NOISE_OSC_ON.png", "05_NOISE_OSC_ON_HOVER.png", 66, 56, toggle, "NOISE", nullptr, noGlyph },
    { "06_OSC1_INVERT_PRESSED.png", "06_OSC1_INVERT.png", "06_OSC1_INVERT_HOVER.png", 76, 42, toggle, "INVERT", nullptr, noGlyph },
    { "07_OSC1_RETRIGGER_PRESSED.png", "07_OSC1_RETRIGGER.png", "07_OSC1_RETRIGGER_HOVER.png", 76, 42, toggle, "RETRIG", nullptr, noGlyph },
    { "08_OSC1_ON_PRESSED.png", "08_OSC1_ON.png", "08_OSC1_ON_HOVER.png", 76, 42, toggle, "ON", nullptr, noGlyph },
    { "09_OSC1_LOAD_WT_PRESSED.png", "09_OSC1_LOAD_WT.png", "09_OSC1_LOAD_WT_HOVER.png", 58, 38, push, "", nullptr, ButtonGlyph::menu },
    { "10_OSC2_INVERT_PRESSED.png", "10_OSC2_INVERT.png", "10_OSC2_INVERT_HOVER.png", 76, 42, toggle, "INVERT", nullptr, noGlyph },
    { "11_OSC2_RETRIGGER_PRESSED.png", "11_OSC2_RETRIGGER.png", "11_OSC2_RETRIGGER_HOVER.png", 76, 42, toggle, "RETRIG", nullptr, noGlyph },
    { "12_OSC2_ON_PRESSED.png", "12_OSC2_ON.png", "12_OSC2_ON_HOVER.png", 76, 42, toggle, "ON", nullptr, noGlyph },
    { "13_OSC2_LOAD_WT_PRESSED.png", "13_OSC2_LOAD_WT.png", "13_OSC2_LOAD_WT_HOVER.png", 58, 38, push, "", nullptr, ButtonGlyph::menu },
    { "14_FILTER1_PRESSED.png", "14_FILTER1.png", "14_FILTER1_HOVER.png", 68, 56, toggle, "1", nullptr, noGlyph },
    { "15_FILTER2_PRESSED.png", "15_FILTER2.png", "15_FILTER2_HOVER.png", 68, 56, toggle, "2", nullptr, noGlyph },
    { "18_MONO_POLY2.png", "18_MONO_POLY1.png", "18_MONO_POLY_HOVER.png", 70, 58, toggle, "POLY", "MONO", noGlyph },
    { "19_ALWAYS2.png", "19_ALWAYS1.png", "19_ALWAYS_HOVER.png", 70, 58, toggle, "ALWAYS", nullptr, noGlyph },
    { "20_KEYS_PRESSED.png", "20_KEYS.png", "20_KEYS_HOVER.png", 162, 44, pageBelow, "KEYS", nullptr, noGlyph },
    { "45_Xpress_Pressed.png", "45_Xpress_Normal.png", "45_Xpress_Hover.png", 162, 44, pageBelow, "XPRESS", nullptr, noGlyph },
    { "21_ADSR12_PRESSED.png", "21_ADSR12.png", "21_ADSR12_HOVER.png", 162, 44, pageBelow, "ADSR 1+2", nullptr, noGlyph },
    { "22_MODENV_1_PRESSED.png", "22_MODENV_1.png", "22_MODENV_1_HOVER.png", 162, 44, pageBelow, "MOD ENV 1", nullptr, noGlyph },
    { "23_MODENV_2_PRESSED.png", "23_MODENV_2.png", "23_MODENV_2_HOVER.png", 162, 44, pageBelow, "MOD ENV 2", nullptr, noGlyph },
    { "24_MODENV_3_PRESSED.png", "24_MODENV_3.png", "24_MODENV_3_HOVER.png", 162, 44, pageBelow, "MOD ENV 3", nullptr, noGlyph },
    { "25_LFO12_PRESSED.png", "25_LFO12.png", "25_LFO12_HOVER.png", 162, 44, pageBelow, "LFO 1+2", nullptr, noGlyph },
    { "26_LFO34_PRESSED.png", "26_LFO34.png", "26_LFO34_HOVER.png", 162, 44, pageBelow, "LFO 3+4", nullptr, noGlyph },
    { "27_MATRIX_PRESSED.png", "27_MATRIX.png", "27_MATRIX_HOVER.png", 162, 44, pageBelow, "MATRIX", nullptr, noGlyph },
    { "28_OSCPLUS_PRESSED.png", "28_OSCPLUS_.png", "28_OSCPLUS_HOVER.png", 176, 45, pageAbove, "OSC +", nullptr, noGlyph },
    { "29_SEQUENCER_PRESSED.png", "29_SEQUENCER_.png", "29_SEQUENCER_HOVER.png", 176, 45, pageAbove, "SEQUENCER", nullptr, noGlyph },
    { "30Browser_PRESSED.png", "30Browser.png", "30Browser_HOVER.png", 176, 45, pageAbove, "BROWSER", nullptr, noGlyph },
    { "31_EFFECTS_PRESSED.png", "31_EFFECTS.png", "31_EFFECTS_HOVER.png", 176, 45, pageAbove, "EFFECTS", nullptr, noGlyph },
    { "32_SETTINGS_PRESSED.png", "32_SETTINGS.png", "32_SETTINGS_HOVER.png", 176, 45, pageAbove, "SETTINGS", nullptr, noGlyph },
    { "34_PREVPRESET_PRESSED.png", "34_PREVPRESET.png", "34_PREVPRESET_HOVER.png", 68, 40, push, "", nullptr, ButtonGlyph::previous },
    { "35_NXTPRESET_PRESSED.png", "35_NXTPRESET.png", "35_NXTPRESET_HOVER.png", 68, 40, push, "", nullptr, ButtonGlyph::next },
    { "36_SAVEPRESET_PRESSED.png", "36_SAVEPRESET.png", "36_SAVEPRESET_HOVER.png", 182, 40, push, "SAVE", nullptr, noGlyph },
    { "37_OSC1_PREV - PRESSED.png", "37_OSC1_PREV.png", "37_OSC1_PREV - HOVER.png", 24, 38, push, "", nullptr, ButtonGlyph::previous },
    { "38_OSC1_NXT - PRESSED.png", "38_OSC1_NXT.png", "38_OSC1_NXT - HOVER.png", 24, 38, push, "", nullptr, ButtonGlyph::next },
    { "39_OSC2_PREV - PRESSED.png", "39_OSC2_PREV.png", "39_OSC2_PREV - HOVER.png", 24, 38, push, "", nullptr, ButtonGlyph::previous },
    // the main screen takes this button's hover picture from oscillator A's file name
    { "40_OSC2_NXT - PRESSED.png", "40_OSC2_NXT.png", "40_OSC1_NXT - HOVER.png", 24, 38, push, "", nullptr, ButtonGlyph::next },
    { "41_SAMPLER LOOP_Pressed.png", "41_SAMPLER LOOP.png", "41_SAMPLER LOOP_HOVER.png", 66, 56, toggle, "LOOP", nullptr, noGlyph },
    { "42_SAMPLER TRACK_PRESSED.png", "42_SAMPLER TRACK.png", "42_SAMPLER TRACK_HOVER.png", 66, 56, toggle, "KEY\nTRACK", nullptr, noGlyph },
    { "43_SAMPLER COLOR_PRESSED.png", "43_SAMPLER COLOR.png", "43_SAMPLER COLOR_HOVER.png", 66, 56, toggle, "COLOUR", nullptr, noGlyph },
    { "44_Velocity_Pressed.png", "44_Velocity.png", "44_Velocity_Hover.png", 70, 58, toggle, "VELO", nullptr, noGlyph },
};

float labelHeightFor (ButtonKind kind, int height)
{
    if (kind == ButtonKind::tabAbove || kind == ButtonKind::tabBelow)
        return 19.0f;
    return height >= 50 ? 17.0f : 16.0f;
}
} // namespace

std::vector<SkinFile> makeFactorySkinFiles()
{
    std::vector<SkinFile> files;
    files.push_back ({ "Background/Background.png", [] (float s) { return drawBackground (s); } });

    for (const auto& row : buttonRows)
    {
        const auto addState = [&files, &row] (const char* file, ButtonState state, const char* label)
        {
            ButtonLook look { row.kind, juce::String (label), row.glyph, labelHeightFor (row.kind, row.height) };
            files.push_back ({ juce::String ("Buttons/") + file,
                               [look, state, w = row.width, h = row.height] (float s) { return drawButton (look, state, w, h, s); } });
        };
        addState (row.onFile, ButtonState::pressed, row.onLabel != nullptr ? row.onLabel : row.label);
        addState (row.offFile, ButtonState::plain, row.label);
        addState (row.hoverFile, ButtonState::hover, row.label);
    }

    // Knob faces fill the knob's bounds less its film-strip margin: 86 - 2 x 8 for the big
    // knobs, 62 - 2 x 6 for the small and macro knobs.
    const auto knob = [] (int face) { return [face] (float s) { return drawKnobStrip (face, s); }; };
    files.push_back ({ "Knobs/Big Knob Left.png", knob (70) });
    files.push_back ({ "Knobs/Big Knob Right.png", knob (70) });
    files.push_back ({ "Knobs/Small Knob Left.png", knob (50) });
    files.push_back ({ "Knobs/Small Knob Right.png", knob (50) });
    files.push_back ({ "Knobs/Macro Knob.png", knob (50) });

    files.push_back ({ "Other Elements/Mod Pitch Wheel.png", [] (float s) { return drawWheelStrip (s); } });
    files.push_back ({ "Other Elements/LED STRIP.png", [] (float s) { return drawMeterStrip (s); } });
    files.push_back ({ "Other Elements/Favorites Icon.png",
                       [] (float s) { return drawStar (juce::roundToInt (26 * s), juce::roundToInt (24 * s)); } });
    return files;
}

std::vector<SkinFile> makeKeyboardFiles()
{
    return { { "Background.png", [] (float) { return drawKeyboardBackground(); } },
             { "Black/Black_1.png", [] (float) { return drawBlackKey(); } } };
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

bool writeNewFile (const juce::File& target, const juce::MemoryBlock& data, juce::String& error, int& written, int& kept)
{
    if (target.exists())
    {
        ++kept; // a user's file, or one written before: never replaced
        return true;
    }
    if (! target.getParentDirectory().createDirectory())
    {
        error = "cannot create " + target.getParentDirectory().getFullPathName();
        return false;
    }
    juce::TemporaryFile temp (target);
    if (! temp.getFile().replaceWithData (data.getData(), data.getSize()) || ! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    ++written;
    return true;
}

/** The colours of the factory skin: its accent red for values, a blue for modulation, dark
    popups with light text, white keys with dark gaps, a dark word mark. */
static SkinColours factorySkinColours()
{
    SkinColours c;
    c.main = juce::Colour (0xffff6b5e);
    c.modulation = juce::Colour (0xff3d9be9);
    c.logo = juce::Colour (0xff23262d);
    c.popupBack = juce::Colour (0xff2a2d33);
    c.popupText = juce::Colour (0xfff2f2f2);
    c.keys = juce::Colour (0xfffafafa);
    c.keysOutline = juce::Colour (0xff1a1a1a);
    c.envPoint = juce::Colour (0xffffffff);
    c.enableOn = juce::Colour (0xffff6b5e);
    c.enableOff = juce::Colour (0xff4a4e57);
    return c;
}

bool writeFactorySkin (const juce::File& contentFolder, juce::String& error, int& filesWritten, int& filesKept)
{
    const auto skins = contentFolder.getChildFile ("Expansions").getChildFile ("Factory").getChildFile ("Skins");

    // "Light Skin" is the folder the main screen takes the keyboard from last, and the name a
    // settings file without a skin choice gives. The skin menu offers every folder of
    // "Skins", so it holds the whole factory skin as well: chosen from the menu it shows its
    // own pictures with its own colours, never its colours over another skin's pictures.
    const juce::File skinFolders[] = { skins.getChildFile ("01 Light"), skins.getChildFile ("Light Skin") };

    // Only missing pictures are drawn, each once for every folder that lacks it, so a second
    // install costs almost nothing.
    const auto write = [&] (const juce::String& folder, const SkinFile& file, float scale)
    {
        juce::Array<juce::File> missing;
        for (const auto& skin : skinFolders)
        {
            const auto target = skin.getChildFile (folder).getChildFile (file.path);
            if (target.exists())
                ++filesKept;
            else
                missing.add (target);
        }
        if (missing.isEmpty())
            return true;
        const auto png = encodePng (file.draw (scale));
        for (const auto& target : missing)
            if (! writeNewFile (target, png, error, filesWritten, filesKept))
                return false;
        return true;
    };

    for (const auto& file : makeFactorySkinFiles())
        if (! write ("HD", file, 1.0f) || ! write ("SD", file, 0.5f))
            return false;

    for (const auto& file : makeKeyboardFiles())
        if (! write ("Keyboard", file, 1.0f))
            return false;

    // The skin's interface colours. Without this file the editor would fall back to the
    // built-in defaults, whose green accent clashes with the red the pictures are drawn in.
    for (const auto& skin : skinFolders)
    {
        const auto colourFile = skin.getChildFile ("Skin Settings.txt");
        if (colourFile.exists())
        {
            ++filesKept;
            continue;
        }
        juce::XmlElement settings ("SkinSettings");
        factorySkinColours().writeTo (settings);
        if (! skin.createDirectory() || ! SettingsFiles::writeXmlFile (settings, colourFile))
        {
            error = "cannot write " + colourFile.getFullPathName();
            return false;
        }
        ++filesWritten;
    }
    return true;
}
}
