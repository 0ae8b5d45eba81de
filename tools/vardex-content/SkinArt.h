#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing of the factory skin "01 Light": every picture is painted here with JUCE's
    Graphics from design-unit geometry, so the same code draws the full-size ("HD") and the
    half-size ("SD") set. Nothing is loaded from anywhere: shapes, gradients and DejaVu Sans.

    The look: a light neutral background, near-white panels with a thin darker outline, dark
    screens under everything that draws in the editor's light text colour (pages, wave and
    envelope displays, value fields), dark labels, and the accent red only where a value shows
    (knob arcs, LEDs, switched-on buttons, wheel markers, meters). */
namespace vardexcontent::skinart
{
/** The skin's colours, in one place so every picture agrees. */
namespace palette
{
    const juce::Colour background    { 0xffe4e6ea };
    const juce::Colour panel         { 0xfffafbfc };
    const juce::Colour panelOutline  { 0xffb4bac3 };
    const juce::Colour screen        { 0xff262a30 };
    const juce::Colour screenOutline { 0xff16181c };
    const juce::Colour text          { 0xff23272d }; // titles, button labels
    const juce::Colour label         { 0xff4b525c }; // knob labels: 7.6:1 on the panel
    const juce::Colour accent        { 0xffe0302a }; // values only: the look-and-feel's switched-on red
    const juce::Colour track         { 0xffd3d7dd };
}

/** Frames in every film strip (knobs, wheels, meters). */
constexpr int filmStripFrames = 101;

/** Rotary travel of the knobs, as the editor's sliders use it (radians, clockwise from 12 o'clock). */
constexpr float knobStartAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float knobEndAngle = 2.8f * juce::MathConstants<float>::pi;

/** How a button picture is drawn. */
enum class ButtonKind
{
    toggle,      // a switch: an LED shows its state beside or above the label
    push,        // a momentary button: no LED
    tabAbove,    // a tab whose page lies above it (the indicator runs along its top edge)
    tabBelow     // a tab whose page lies below it (the indicator runs along its bottom edge)
};

enum class ButtonState { plain, hover, pressed };

/** What a button shows: a text label, or a glyph for the icon-only buttons. */
enum class ButtonGlyph { none, previous, next, menu };

struct ButtonLook
{
    ButtonKind kind = ButtonKind::toggle;
    juce::String label;                 // '\n' splits it over two lines
    ButtonGlyph glyph = ButtonGlyph::none;
    float labelHeight = 16.0f;          // design units
};

/** A button of w x h design units, drawn at 'scale' (1 = HD, 0.5 = SD). */
juce::Image drawButton (const ButtonLook& look, ButtonState state, int w, int h, float scale);

/** A vertical film strip of knob faces: 'faceSize' design units square per frame. */
juce::Image drawKnobStrip (int faceSize, float scale);

/** One knob face at proportion p (0..1) into a square of 'size' pixels at (x, y). */
void drawKnobFace (juce::Graphics& g, float x, float y, float size, float proportion);

/** The horizontal strip of the pitch and modulation wheels (43 x 182 design units a frame). */
juce::Image drawWheelStrip (float scale);

/** The horizontal strip of the output meters (28 x 126 design units a frame). */
juce::Image drawMeterStrip (float scale);

/** The favourite star, filling a w x h pixel image. */
juce::Image drawStar (int w, int h);

/** The main screen's background, 2000 x 1200 design units. */
juce::Image drawBackground (float scale);

/** The keys page background (1456 x 284) and one black key (36 x 180), at full size. */
juce::Image drawKeyboardBackground();
juce::Image drawBlackKey();

/** The Factory sound pack's tile for the "Expansions" page, 168 x 168 pixels: a screen showing
    a stack of wavetable frames above the pack's name, on the skin's panel. */
juce::Image drawFactoryPackTile();

/** DejaVu Sans at a pixel height. */
juce::Font skinFont (float height, bool bold);
}
