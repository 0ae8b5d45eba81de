/*
 * Maps the names of main-screen controls to their help strings and finds a string by name. The
 * wording sits either in named constants or directly in the table that makeEntries builds. The
 * first call of entries or textFor builds that table once, and later calls read the same copy.
 * textFor walks it from the top and returns the text of the first entry whose name matches. The
 * key is a plain string, so the compiler cannot tell when a control's name and its entry drift
 * apart; the lookup then just comes back empty.
 */
#include "gui/frame/MainUIHelpTexts.h"

namespace MainUIHelpTexts
{
namespace
{
// Texts shared by several controls.
const char* const glideAlways = "When OFF portamento pitch glide will only happen on overlapping notes. When ON the pitch will always glide from the previously played note. **Requires portamento time to be set**";
// Forms a pair with glideAlways: this text covers the glide time, the other covers which notes
// glide. Both mention overlapping notes, so a change to that behaviour has to be reflected in the
// two of them.
const char* const portamento = "Portamento glide time between overlapping notes, or all notes when Always is ON.";
const char* const mono = "When Mono is ON Vardex will use one voice only, the voices control is disabled while in mono mode.";
const char* const position = "Sets the position in the wavetable, enables Morphing between the waveforms of the table.";
const char* const waveDisplay = "Click to select a waveform from the current wavetable. Or use the previous and next buttons.";
const char* const pitch = "Detune the pitch of the oscillator from the currently played note in semitones.";
// Used for both oscillators only. The sub and sample entries in makeEntries spell out the same
// 100/0 and 0/100 convention in their own strings, so a change to the convention has to be made in
// three places.
const char* const filterMix = "Mix the oscillator output between Filter 1 and 2. 100/0 means the output goes completely to filter 1. While 0/100 means the output goes completely to filter 2. Values in between mean the output is mixed between both filters";
const char* const voices = "Number of voices the oscillator will use. Use Detune and Stereo to create a unison effect. Use the Osc + page in the screen to individually set the detune, stereo as well as other parameters for each voice";
// The ** pairs are ordinary characters of the string. Nothing in this lookup strips or interprets
// them, so whoever receives the text gets them too.
const char* const detune = "Detune the voices for a unison effect. **Requires Oscillator voices to be set to more than 1 voice to have any effect**";
// Ends with the same condition as detune, word for word: more than 1 voice is needed. Keep the two
// sentences in step.
const char* const spread = "Spread the oscillator voices throughout the stereo field. **Requires Oscillator voices to be set to more than 1 voice to have any effect**";
const char* const phase = "Sets the start position of the oscillator waveform.";
const char* const level = "Sets the overall level of the oscillator. Range is in decibels.";
// The phase position mentioned here is the start position that the phase text describes, so the
// two texts should use matching terms.
const char* const retrigger = "When retrigger is On the phase of the oscillator will reset to the phase position with every new note played. When Off the oscillator will restart from the last phase position it was at when the voice died.";
// Serves oscillators A and B. The sub and the sample have their own versions of this CPU advice
// inside the table, and editing this constant leaves those unchanged.
const char* const oscOn = "Turn the oscillator On or Off. If you don't need this oscillator turn it Off rather than bringing the level all the way down to save CPU usage";
const char* const polyphony = "Set the number of polyphonic voices for Vardex. Keep this as low as possible to save CPU. High voices and long Envelope release times can make the CPU rise fast.";
const char* const wavetableMenu = "This loads a wavetable not single waveforms. Once you have loaded a wavetable click the display or use the Morph knob to set the current waveform from the table.";
const char* const macro1 = "Use the matrix or the right click menu to route a macro to an other control. Can be routed to multiple controls and then automated via the host or controlled via midi. Click the name below to change it to something more meaningful.";
// Differs from macro1 only by a second space before "Click". Macros 2 and 3 use this one, so a
// wording change must be made in both constants to keep the three knobs alike.
const char* const macro23 = "Use the matrix or the right click menu to route a macro to an other control. Can be routed to multiple controls and then automated via the host or controlled via midi.  Click the name below to change it to something more meaningful.";
const char* const pan = "Places the oscillator in the stereo field.";
const char* const invert = "Inverts the waveform of the oscillator.";
const char* const previousWavetable = "Loads the previous wavetable of the list.";
const char* const nextWavetable = "Loads the next wavetable of the list.";
// Shared by the three name editors. The macro knob texts also tell the user to click the name, so
// they describe the same action from the knob's side.
const char* const macroName = "Click to rename this macro, then press Return.";

// Returns the table by value. An entry holds just two pointers to string literals or to the
// constants above, and those characters live as long as the program, so copying entries never
// copies or frees text. A pointer to a temporary string would dangle once stored here.
std::vector<Entry> makeEntries()
{
    // Each pair is the control name first, then the text. Both are const char*, so swapping them
    // still compiles and merely makes the lookup miss. Oscillator B repeats oscillator A's sixteen
    // entries with the same constants, for example "oscAPanKnob" and "oscBPanKnob" both use pan.
    // The FM entry has no counterpart under A, because the modulation runs from A to B.
    return {
        // Oscillator A
        { "oscAOnButton", oscOn }, { "oscAWaveDisplay", waveDisplay }, { "oscAWavetableMenuButton", wavetableMenu },
        { "oscAPreviousWavetableButton", previousWavetable }, { "oscANextWavetableButton", nextWavetable },
        { "oscAPositionKnob", position }, { "oscAPitchKnob", pitch }, { "oscAVoicesKnob", voices },
        { "oscADetuneKnob", detune }, { "oscASpreadKnob", spread }, { "oscAPhaseKnob", phase },
        { "oscAPanKnob", pan }, { "oscALevelKnob", level }, { "oscAFilterMixKnob", filterMix },
        { "oscAInvertButton", invert }, { "oscARetrigButton", retrigger },
        // Oscillator B
        { "oscBOnButton", oscOn }, { "oscBWaveDisplay", waveDisplay }, { "oscBWavetableMenuButton", wavetableMenu },
        { "oscBPreviousWavetableButton", previousWavetable }, { "oscBNextWavetableButton", nextWavetable },
        { "oscBPositionKnob", position }, { "oscBPitchKnob", pitch }, { "oscBVoicesKnob", voices },
        { "oscBDetuneKnob", detune }, { "oscBSpreadKnob", spread }, { "oscBPhaseKnob", phase },
        { "oscBPanKnob", pan }, { "oscBLevelKnob", level }, { "oscBFilterMixKnob", filterMix },
        { "oscBInvertButton", invert }, { "oscBRetrigButton", retrigger },
        { "fmAmountKnob", "FM Amount from OSC A. Apply FM modulation to OSC B from OSC A. OSC B is modulated only by the first voice of OSC A. Turning down the level of OSC A will not affect the FM amount. So you can still apply FM while the level of OSC A is turned all the way down, this way you cannot hear OSC A but still get the desired results for FM. " },
        // Sub oscillator
        { "subOnButton", "Turn the Sub Oscillator On or Off. If you are not using the sub turn it Off rather than bringing the level all the way down to save CPU usage." },
        { "subOctaveCombo", "Detune the sub in octaves from the currently played note." },
        { "subDriveKnob", "Overdrives the sub oscillator." },
        { "subLevelKnob", "Sets the overall level of the sub. Range is in decibels." },
        { "subFilterMixKnob", "Mix the Sub Oscillator output between Filter 1 and 2. 100/0 means the output goes completely to filter 1. While 0/100 means the output goes completely to filter 2. Values in between mean the output is mixed between both filters" },
        // Sample
        { "sampleOnButton", "Turn the sample On or Off. If you are not using a sample turn it Off rather than bringing the level all the way down to save CPU usage." },
        { "sampleCombo", "Load a sample. Click the center of the screen to open a drop down menu to select a sample. Or use the previous and next buttons. To import your own wav files simply drag and drop the wav file here." },
        { "samplePitchSlider", "Detune the sample from the current note played in semitones" },
        { "sampleColourButton", "Enables the colour knob. The colour knob is a bandpass filter which narrows the frequency range of the sample" },
        { "sampleColourKnob", "A bandpass filter which narrows the frequency range of the sample. Has no effect unless Colour is On." },
        { "sampleKeytrackButton", "Play the sample back at the pitch of the note played. **Multi samples are always played back at the correct pitch. Therefore has no effect for multi samples**" },
        { "sampleLoopButton", "Loops the sample back to the start when it reaches the end. **Has no effect for multi samples**" },
        { "sampleLevelKnob", "Sets the overall level of the sample. Range is in decibels." },
        { "sampleFilterMixKnob", "Mix the sample output between Filter 1 and 2. 100/0 means the output goes completely to filter 1. While 0/100 means the output goes completely to filter 2. Values in between mean the output is mixed between both filters" },
        // Filters
        { "filter1TabButton", "Shows the controls of filter 1." },
        { "filter2TabButton", "Shows the controls of filter 2." },
        // Amp envelope
        { "ampAttackKnob", "Attack time of each note's level." },
        { "ampDecayKnob", "Decay time of each note's level, down to the sustain level." },
        { "ampSustainKnob", "Sustain level of each note while its key is held." },
        { "ampReleaseKnob", "Release time of each note's level after its key is let go." },
        // Voice and master
        { "polyphonySlider", polyphony }, { "monoButton", mono }, { "portamentoKnob", portamento },
        { "glideAlwaysButton", glideAlways },
        { "pitchRangeSlider", "The pitch-bend range in semitones." },
        { "velocityButton", "When On the output level of Vardex will respond to the velocity of your keyboard. When Off, Vardex will play at full velocity all the time. Can be useful for sounds where you want the level to remain constant while playing. When Off velocity can still be routed to destinations within the Expression tab." },
        { "velocityCurveSlider", "Velocity Curve. Set a curve for the velocity response. Can make the velocity respond more naturally and may sound better than a linear response. The curve only affects the velocity level of the master output." },
        { "driveKnob", "Overdrive the entire output of the synth." },
        { "volumeKnob", "Set the overall volume of the synth. Range is in decibels." },
        // Macros
        { "macro1Knob", macro1 }, { "macro2Knob", macro23 }, { "macro3Knob", macro23 },
        { "macro1NameEditor", macroName }, { "macro2NameEditor", macroName }, { "macro3NameEditor", macroName },
        // Presets and sound packs
        { "presetCombo", "A list of presets from the currently selected category. Use the Browser in the screen to select different categories. Or browse easily with the previous and next buttons." },
        { "previousPresetButton", "Loads the previous preset of the list." },
        { "nextPresetButton", "Loads the next preset of the list." },
        { "savePresetButton", "Save your own custom preset. Will default to the current expansion. Click the expansion button to create your own expansion and then save your presets in your own custom expansion. Otherwise save to the current or any other expansion currently installed." },
        { "expansionButton", "Expansions screen. Create your own expansions or select a different one. " },
    };
}
} // namespace

// Hands out a reference to the one shared table, so callers can keep it or pointers into it
// without copying. The table is const and never changes size, which keeps those pointers valid.
const std::vector<Entry>& entries()
{
    // A function-local static is built on the first call, and C++ guarantees that only one thread
    // runs makeEntries while others wait. The constants above need no run-time initialisation, so
    // a call from another file's static initialiser also finds them ready.
    static const std::vector<Entry> table = makeEntries();
    return table;
}

// Compares whole names, case included: "oscBPanKnob" gives the pan text, while "oscbpanknob" or
// "oscBPan" gives an empty string. The returned juce::String is built from the literal and belongs
// to the caller.
juce::String textFor (const juce::String& control)
{
    // Linear search in table order. If a name were entered twice, the earlier entry would win and
    // the later one would never be reached. A name without an entry costs a walk over the whole
    // table.
    for (const auto& entry : entries())
        if (control == entry.control)
            return entry.text;
    // Reached for an unknown or empty name. Callers see an empty string, not an error, so a
    // misspelt name looks the same as a control that has no help text.
    return {};
}
} // namespace MainUIHelpTexts
