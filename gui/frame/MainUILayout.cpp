/*
 * Holds the main screen's layout as one table: a row per child with its name, kind, rectangle,
 * binding, id and ring data. The row helpers turn argument lists into Child values, makeChildren
 * lists them, and children keeps the single copy built on first use. find picks a row by name, and
 * componentIdFor derives a component id from a row's ring and id. The octave labels for the sub
 * are a separate fixed list.
 */
#include "gui/frame/MainUILayout.h"

namespace MainUILayout
{
namespace
{
using K = Kind;
using B = Binding;

// Lets the table leave out what most rows don't need: margin 0, ring 0, a normalised ring and not
// handled. The optional arguments are positional, so "8, 6" at the end of a row means margin 8 and
// ring 6. Swapping two of the integers, or the two flags, compiles without complaint.
Child row (const char* name, Kind kind, int x, int y, int w, int h, Binding binding, const char* id,
           int margin = 0, int ring = 0, bool ringNormalised = true, bool handled = false)
{
    // Fills Child by position, with x, y, w and h grouped into its bounds. The order here must
    // follow the order of Child's members.
    return { name, kind, { x, y, w, h }, binding, id, margin, ring, ringNormalised, handled };
}

// Sets the handled flag, which is row's last parameter, without making the table spell out the
// three before it. Rows built this way have ring 0, so componentIdFor returns an empty id for
// them.
Child handledRow (const char* name, Kind kind, int x, int y, int w, int h, Binding binding, const char* id)
{
    return row (name, kind, x, y, w, h, binding, id, 0, 0, true, true);
}

// Names are the key for find and must stay unique. Ids need not be: both filter tab buttons carry
// "filterTab". Ids also follow no strict pattern, for example "osPit" for oscillator A's pitch but
// "o2pit" for B's, so copy them exactly and don't derive one from the other.
std::vector<Child> makeChildren()
{
    // Oscillator B mostly repeats A's block 304 lower, such as the wave display at y 214 and 518,
    // but pitch, phase, pan and level sit 303 lower, and pan and level also have a different x.
    // Move rows one by one, not by a fixed offset. Nonzero ring numbers are each used once. Only
    // the two oscillator pitch knobs pass false for ringNormalised. The two invert rows set
    // handled through row, with the same defaults handledRow uses. The legato row has an empty
    // rectangle, so code that walks the table must accept zero sizes.
    return {
        row ("centreTabs",            K::centreTabs,    560, 188, 880, 603, B::property, "centerTab"),
        row ("filter2Panel",          K::filterPanel,  1460, 183, 510, 320, B::none, ""),
        row ("filter1Panel",          K::filterPanel,  1460, 183, 510, 320, B::none, ""),
        row ("oscAWaveDisplay",       K::waveDisplay,    34, 214, 246,  96, B::none, "o1Tab"),
        row ("oscAPositionKnob",      K::knob,          317, 349,  86,  86, B::slider, "o1Mor", 8, 6),
        row ("ampAttackKnob",         K::knob,         1469, 675,  86,  86, B::slider, "envAtt", 8, 1),
        row ("ampDecayKnob",          K::knob,         1609, 675,  86,  86, B::slider, "envDec", 8, 2),
        row ("ampSustainKnob",        K::knob,         1740, 675,  86,  86, B::slider, "envSus", 8, 3),
        row ("ampReleaseKnob",        K::knob,         1880, 675,  86,  86, B::slider, "envRel", 8, 4),
        row ("volumeKnob",            K::knob,         1709,  47,  86,  86, B::slider, "vol", 8, 61),
        row ("oscAVoicesKnob",        K::knob,           30, 391,  62,  62, B::slider, "o1Vo", 6),
        row ("oscADetuneKnob",        K::knob,          125, 391,  62,  62, B::slider, "o1De", 6, 10),
        row ("oscASpreadKnob",        K::knob,          220, 391,  62,  62, B::slider, "o1Sp", 6, 11),
        row ("oscALevelKnob",         K::knob,          447, 259,  62,  62, B::slider, "o1Le", 6, 7),
        row ("oscBWaveDisplay",       K::waveDisplay,    34, 518, 246,  96, B::none, "o2Tab"),
        row ("oscBPositionKnob",      K::knob,          317, 653,  86,  86, B::slider, "o2Mor", 8, 14),
        row ("oscBVoicesKnob",        K::knob,           30, 695,  62,  62, B::slider, "o2Vo", 6),
        row ("oscBDetuneKnob",        K::knob,          125, 695,  62,  62, B::slider, "o2De", 6, 18),
        row ("oscBSpreadKnob",        K::knob,          220, 695,  62,  62, B::slider, "o2Sp", 6, 19),
        row ("oscBPanKnob",           K::knob,          389, 562,  62,  62, B::slider, "o2Pa", 6, 16),
        row ("oscBLevelKnob",         K::knob,          471, 562,  62,  62, B::slider, "o2Le", 6, 15),
        row ("ampEnvelopePanel",      K::envelopePanel, 1480, 556, 352, 101, B::none, "maEn"),
        row ("subOctaveCombo",        K::comboBox,       32,  90,  54,  44, B::comboBox, "suOc"),
        row ("subDriveKnob",          K::knob,          124,  86,  62,  62, B::slider, "suDr", 6, 46),
        row ("subLevelKnob",          K::knob,          218,  86,  62,  62, B::slider, "suLe", 6, 45),
        row ("sampleColourKnob",      K::knob,          303,  86,  62,  62, B::slider, "noCol", 6, 48),
        row ("sampleLevelKnob",       K::knob,          387,  86,  62,  62, B::slider, "noLe", 6, 49),
        row ("presetCombo",           K::comboBox,      756, 141, 353,  29, B::none, ""),
        row ("driveKnob",             K::knob,         1580,  47,  86,  86, B::slider, "mDr", 8, 59),
        row ("bottomTabs",            K::bottomTabs,    272, 872, 1456, 328, B::property, "bottomTab"),
        row ("oscAFilterMixKnob",     K::knob,          435, 349,  86,  86, B::slider, "o1Fm", 8, 12),
        row ("oscBFilterMixKnob",     K::knob,          435, 653,  86,  86, B::slider, "o2Fm", 8, 21),
        row ("sampleFilterMixKnob",   K::knob,          473,  86,  62,  62, B::slider, "noFm", 6, 50),
        row ("subFilterMixKnob",      K::knob,          218,  17,  62,  62, B::slider, "subFm", 6, 47),
        row ("oscAPanKnob",           K::knob,          329, 259,  62,  62, B::slider, "o1Pa", 6, 8),
        row ("oscAPhaseKnob",         K::knob,          125, 322,  62,  62, B::slider, "o1Ph", 6, 9),
        row ("oscBPhaseKnob",         K::knob,          125, 625,  62,  62, B::slider, "o2Ph", 6, 17),
        handledRow ("filter1TabButton", K::toggleButton, 1914, 203, 68, 56, B::property, "filterTab"),
        handledRow ("filter2TabButton", K::toggleButton, 1914, 264, 68, 56, B::property, "filterTab"),
        row ("routingSlider",         K::hiddenSlider, 1478, 213,  30, 100, B::slider, "spa2"),
        row ("oscAPitchKnob",         K::knob,           30, 322,  62,  62, B::slider, "osPit", 6, 5, false),
        row ("oscBPitchKnob",         K::knob,           30, 625,  62,  62, B::slider, "o2pit", 6, 13, false),
        row ("ampEnvelopeZoomKnob",   K::knob,         1893, 577,  62,  62, B::property, "mainEnvZoom", 6),
        row ("fmAmountKnob",          K::knob,          303, 562,  62,  62, B::slider, "o2Mamt", 6, 20),
        row ("macro1Knob",            K::macroKnob,    1193,  21,  62,  62, B::slider, "mac1", 6),
        row ("macro2Knob",            K::macroKnob,    1278,  21,  62,  62, B::slider, "mac2", 6),
        row ("macro3Knob",            K::macroKnob,    1363,  21,  62,  62, B::slider, "mac3", 6),
        row ("subOnButton",           K::toggleButton,   26,  16,  66,  56, B::button, "suOn"),
        row ("sampleOnButton",        K::toggleButton,  302,  16,  66,  56, B::button, "noOn"),
        row ("portamentoKnob",        K::knob,         1879, 1094, 62,  62, B::slider, "porta", 6),
        row ("pitchWheelKnob",        K::wheelKnob,     115, 969,  43, 182, B::slider, "pWheel"),
        row ("modWheelKnob",          K::wheelKnob,     183, 969,  43, 182, B::slider, "mWheel"),
        handledRow ("monoButton",     K::toggleButton, 1774, 1014, 70,  58, B::button, "moPo"),
        row ("legatoButton",          K::toggleButton,    0,   0,   0,   0, B::button, "leg"),
        handledRow ("expansionButton", K::toggleButton, 564, 141, 172,  29, B::text, "exp"),
        handledRow ("previousPresetButton", K::pushButton, 1124, 134, 68, 40, B::none, ""),
        handledRow ("nextPresetButton",     K::pushButton, 1192, 134, 68, 40, B::none, ""),
        handledRow ("savePresetButton",     K::pushButton, 1260, 134, 182, 40, B::none, ""),
        row ("oscAInvertButton",      K::toggleButton,  298, 208,  76,  42, B::button, "o1In", 0, 0, true, true),
        row ("oscARetrigButton",      K::toggleButton,  382, 208,  76,  42, B::button, "osRt"),
        row ("oscAOnButton",          K::toggleButton,  464, 208,  76,  42, B::button, "o1On"),
        row ("oscBInvertButton",      K::toggleButton,  298, 512,  76,  42, B::button, "o2In", 0, 0, true, true),
        row ("oscBRetrigButton",      K::toggleButton,  382, 512,  76,  42, B::button, "o2Rt"),
        row ("oscBOnButton",          K::toggleButton,  464, 512,  76,  42, B::button, "o2On"),
        handledRow ("oscAPreviousWavetableButton", K::pushButton, 204, 330, 24, 38, B::none, ""),
        handledRow ("oscANextWavetableButton",     K::pushButton, 272, 330, 24, 38, B::none, ""),
        handledRow ("oscBPreviousWavetableButton", K::pushButton, 204, 634, 24, 38, B::none, ""),
        handledRow ("oscBNextWavetableButton",     K::pushButton, 272, 634, 24, 38, B::none, ""),
        handledRow ("oscAWavetableMenuButton",     K::pushButton, 222, 330, 58, 38, B::none, ""),
        handledRow ("oscBWavetableMenuButton",     K::pushButton, 222, 634, 58, 38, B::none, ""),
        row ("leftMeter",             K::meterKnob,    1885,  23,  28, 126, B::none, ""),
        row ("rightMeter",            K::meterKnob,    1922,  23,  28, 126, B::none, ""),
        row ("polyphonySlider",       K::numberSlider, 1782, 1096, 54,  52, B::slider, "nuVo"),
        row ("pitchRangeSlider",      K::numberSlider,   58, 1038, 40,  40, B::slider, "pMax"),
        row ("glideAlwaysButton",     K::toggleButton, 1874, 1014, 70,  58, B::button, "gAlw"),
        row ("velocityButton",        K::toggleButton, 1874, 934,  70,  58, B::button, "vel"),
        row ("velocityCurveSlider",   K::curveSlider,  1783, 942,  53,  44, B::slider, "velC"),
        row ("macro1NameEditor",      K::macroNameEditor, 1183, 84, 81, 29, B::text, "m1Na"),
        row ("macro2NameEditor",      K::macroNameEditor, 1269, 84, 79, 29, B::text, "m2Na"),
        row ("macro3NameEditor",      K::macroNameEditor, 1354, 84, 79, 29, B::text, "m3Na"),
        row ("sampleCombo",           K::sampleCombo,   374,  24, 160,  29, B::text, "samNa"),
        row ("sampleColourButton",    K::toggleButton,  708,  16,  66,  56, B::button, "smCol"),
        row ("sampleKeytrackButton",  K::toggleButton,  636,  16,  66,  56, B::button, "smKey"),
        row ("sampleLoopButton",      K::toggleButton,  562,  16,  66,  56, B::button, "smLp"),
        row ("sampleRetrigButton",    K::toggleButton,  880,  16,  66,  56, B::button, "smRt"),
        row ("samplePitchSlider",     K::numberSlider,  785,  24,  52,  43, B::slider, "smPt"),
    };
}
} // namespace

// Gives every caller the same const table in the order written above. Since it is never rebuilt or
// resized, references and pointers to its rows stay valid, which find relies on.
const std::vector<Child>& children()
{
    // Built during the first call, with later calls skipping makeChildren. Initialisation of a
    // local static is thread-safe in C++.
    static const std::vector<Child> table = makeChildren();
    return table;
}

// Returns a pointer into the shared table, so the caller must not delete it. The result is null
// for a name that has no row and has to be checked before use.
const Child* find (const char* name)
{
    // Wrapping the row's name in a juce::String makes == compare characters; two bare const char*
    // would compare addresses. Case counts, and the first match in table order is returned.
    for (const auto& child : children())
        if (juce::String (child.name) == name)
            return &child;
    return nullptr;
}

// Only rows with a ring get an id. oscADetuneKnob has ring 10 and gives "o1De", while
// oscAVoicesKnob has an id, "o1Vo", but ring 0 and gives an empty string.
juce::String componentIdFor (const Child& child)
{
    // Zero is the "no ring" value, so ring numbers in the table have to start at 1.
    if (child.ring == 0)
        return {};
    // The volume knob is the one exception: its row has id "vol" and ring 61, yet its component id
    // is "mLevel". The test looks at the id, not the name, so changing "vol" in the table would
    // quietly drop this mapping.
    return juce::String (child.id) == "vol" ? juce::String ("mLevel") : juce::String (child.id);
}

// Nine labels from highest to lowest, so the zero-based index i stands for octave 4 - i: index 0
// is "+4", index 4 is "0" and index 8 is "-4". Inserting or reordering a label shifts what the
// later positions mean.
juce::StringArray subOctaveItems()
{
    return { "+4", "+3", "+2", "+1", "0", "-1", "-2", "-3", "-4" };
}
} // namespace MainUILayout
