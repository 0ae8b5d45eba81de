#include "tools/vardex-content/SkinArt.h"
#include <cmath>

namespace vardexcontent::skinart
{
using juce::Colour;
using juce::Rectangle;

juce::Font skinFont (float height, bool bold)
{
    return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

namespace
{
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
}

int scaled (float designUnits, float scale) { return juce::roundToInt (designUnits * scale); }

/** A design rectangle on whole device pixels, so outlines stay one crisp pixel at any scale. */
Rectangle<float> snap (Rectangle<float> design, float s)
{
    const float x0 = std::round (design.getX() * s), y0 = std::round (design.getY() * s);
    const float x1 = std::round (design.getRight() * s), y1 = std::round (design.getBottom() * s);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void fillOutlined (juce::Graphics& g, Rectangle<float> r, float radius, Colour fill, Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, radius);
    g.setColour (outline);
    g.drawRoundedRectangle (r.reduced (0.5f), juce::jmax (0.0f, radius - 0.5f), 1.0f);
}

void drawSpacedText (juce::Graphics& g, const juce::String& text, Rectangle<float> area, float height, bool bold,
                     float kerning, Colour colour, juce::Justification justification = juce::Justification::centred)
{
    g.setColour (colour);
    g.setFont (skinFont (height, bold).withExtraKerningFactor (kerning));
    g.drawText (text, area, justification, false);
}

/** The largest height up to 'preferred' at which every line of 'text' fits 'width'. */
float fittedHeight (const juce::String& text, float preferred, float width, float kerning)
{
    juce::StringArray lines;
    lines.addLines (text);
    float height = preferred;
    for (const auto& line : lines)
        while (height > 6.0f && skinFont (height, true).withExtraKerningFactor (kerning).getStringWidthFloat (line) > width)
            height -= 0.5f;
    return height;
}

//==============================================================================
// Buttons

struct ButtonColours
{
    Colour fillTop, fillBottom, outline, text, led;
};

ButtonColours coloursFor (ButtonState state)
{
    switch (state)
    {
        case ButtonState::hover:   return { Colour (0xffe9edf2), Colour (0xffdce1e8), Colour (0xff6e7681), Colour (0xff15181c), Colour (0xffaab1ba) };
        case ButtonState::pressed: return { Colour (0xfffdf0f0), Colour (0xfff7dfe0), palette::accent, Colour (0xff15181c), palette::accent };
        case ButtonState::plain:
        default:                   return { Colour (0xffffffff), Colour (0xfff0f2f5), palette::panelOutline, palette::text, Colour (0xffc9ced5) };
    }
}

void drawLed (juce::Graphics& g, Rectangle<float> led, Colour colour, bool lit)
{
    if (lit)
    {
        // a soft halo so a lit LED reads at a glance, even at half size
        g.setColour (colour.withAlpha (0.25f));
        g.fillRoundedRectangle (led.expanded (led.getHeight() * 0.6f), led.getHeight());
    }
    g.setColour (colour);
    g.fillRoundedRectangle (led, led.getHeight() * 0.5f);
}

void drawGlyph (juce::Graphics& g, ButtonGlyph glyph, Rectangle<float> area, Colour colour, float s)
{
    const auto c = area.getCentre();
    const float size = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    juce::Path p;
    const float stroke = juce::jmax (1.5f, 2.4f * s);
    if (glyph == ButtonGlyph::previous || glyph == ButtonGlyph::next)
    {
        const float half = juce::jmin (size * 0.5f, 7.0f * s);
        const float dir = glyph == ButtonGlyph::next ? 1.0f : -1.0f;
        p.startNewSubPath (c.x - dir * half * 0.5f, c.y - half);
        p.lineTo (c.x + dir * half * 0.5f, c.y);
        p.lineTo (c.x - dir * half * 0.5f, c.y + half);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else if (glyph == ButtonGlyph::menu)
    {
        // a list with a drop-down mark: "choose from a menu"
        const float w = juce::jmin (size * 1.1f, 16.0f * s), gap = juce::jmax (2.0f, 5.0f * s);
        const float left = c.x - w * 0.5f - 4.0f * s;
        for (int i = -1; i <= 1; ++i)
        {
            p.startNewSubPath (left, c.y + (float) i * gap);
            p.lineTo (left + w, c.y + (float) i * gap);
        }
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (juce::jmax (1.0f, 2.0f * s), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        juce::Path arrow;
        const float ax = left + w + 5.0f * s, ah = juce::jmax (2.0f, 3.5f * s);
        arrow.addTriangle (ax, c.y - ah * 0.5f, ax + 2.0f * ah, c.y - ah * 0.5f, ax + ah, c.y + ah * 0.7f);
        g.fillPath (arrow);
    }
}
} // namespace

juce::Image drawButton (const ButtonLook& look, ButtonState state, int w, int h, float s)
{
    auto image = blankImage (scaled ((float) w, s), scaled ((float) h, s));
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    const bool isTab = look.kind == ButtonKind::tabAbove || look.kind == ButtonKind::tabBelow;
    const auto colours = coloursFor (state);

    Rectangle<float> body = bounds.reduced (juce::jmax (1.0f, 2.0f * s));
    if (isTab)
    {
        // Tabs sit edge to edge in their bar: plain tabs recede, the current one is the page's colour.
        const Colour fill = state == ButtonState::pressed ? palette::panel
                          : state == ButtonState::hover   ? Colour (0xffeef0f3) : Colour (0xffdde1e6);
        body = bounds.reduced (juce::jmax (1.0f, 1.5f * s), 0.0f);
        g.setColour (fill);
        g.fillRect (body);
        g.setColour (palette::panelOutline);
        g.drawRect (body.reduced (0.0f, 0.0f), 1.0f);
        if (state == ButtonState::pressed)
        {
            const float barHeight = juce::jmax (2.0f, 4.0f * s);
            g.setColour (palette::accent);
            g.fillRect (body.getX(), look.kind == ButtonKind::tabAbove ? body.getY() : body.getBottom() - barHeight,
                        body.getWidth(), barHeight);
        }
    }
    else
    {
        const float radius = 5.0f * s;
        juce::ColourGradient gradient (colours.fillTop, 0.0f, body.getY(), colours.fillBottom, 0.0f, body.getBottom(), false);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (body, radius);
        g.setColour (colours.outline);
        g.drawRoundedRectangle (body.reduced (0.5f), radius,
                                state == ButtonState::pressed ? juce::jmax (1.0f, 1.6f * s) : 1.0f);
    }

    auto content = body.reduced (4.0f * s, 2.0f * s);
    if (look.kind == ButtonKind::toggle)
    {
        // every switch shows its state in an LED bar above its label
        const bool tall = body.getHeight() >= 50.0f * s;
        const float ledWidth = body.getWidth() * 0.36f, ledHeight = juce::jmax (2.0f, (tall ? 4.0f : 3.0f) * s);
        const float ledTop = body.getY() + (tall ? 9.0f : 6.0f) * s;
        drawLed (g, { body.getCentreX() - ledWidth * 0.5f, ledTop, ledWidth, ledHeight }, colours.led, state == ButtonState::pressed);
        content = body.withTop (ledTop + ledHeight).reduced (3.0f * s, 0.0f);
    }

    if (look.glyph != ButtonGlyph::none)
    {
        drawGlyph (g, look.glyph, content, colours.text, s);
        return image;
    }

    const Colour textColour = isTab && state == ButtonState::plain ? palette::label : colours.text;
    const float kerning = 0.04f;
    const float height = fittedHeight (look.label, look.labelHeight * s, content.getWidth() - 4.0f * s, kerning);
    g.setColour (textColour);
    g.setFont (skinFont (height, true).withExtraKerningFactor (kerning));
    g.drawFittedText (look.label, content.toNearestInt(), juce::Justification::centred, 2, 1.0f);
    return image;
}

//==============================================================================
// Knobs, wheels, meters

void drawKnobFace (juce::Graphics& g, float x, float y, float size, float proportion)
{
    const float cx = x + size * 0.5f, cy = y + size * 0.5f;
    const float arcRadius = size * 0.43f, arcWidth = juce::jmax (1.5f, size * 0.075f);
    const float angle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);
    const juce::PathStrokeType arcStroke (arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, knobStartAngle, knobEndAngle, true);
    g.setColour (palette::track);
    g.strokePath (track, arcStroke);

    if (proportion > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, knobStartAngle, angle, true);
        g.setColour (palette::accent);
        g.strokePath (value, arcStroke);
    }

    // The face: a softly shaded disc resting on a faint shadow.
    const float faceRadius = size * 0.32f;
    g.setColour (juce::Colours::black.withAlpha (0.10f));
    g.fillEllipse (cx - faceRadius - size * 0.01f, cy - faceRadius + size * 0.02f, 2.0f * (faceRadius + size * 0.01f), 2.0f * (faceRadius + size * 0.01f));
    juce::ColourGradient face (Colour (0xffffffff), cx, cy - faceRadius, Colour (0xffe6e9ed), cx, cy + faceRadius, false);
    g.setGradientFill (face);
    g.fillEllipse (cx - faceRadius, cy - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius);
    g.setColour (Colour (0xff98a0aa));
    g.drawEllipse (cx - faceRadius + 0.5f, cy - faceRadius + 0.5f, 2.0f * faceRadius - 1.0f, 2.0f * faceRadius - 1.0f, 1.0f);

    // The pointer: from near the centre to near the rim.
    const float dx = std::sin (angle), dy = -std::cos (angle);
    juce::Path pointer;
    pointer.startNewSubPath (cx + dx * faceRadius * 0.30f, cy + dy * faceRadius * 0.30f);
    pointer.lineTo (cx + dx * faceRadius * 0.86f, cy + dy * faceRadius * 0.86f);
    g.setColour (palette::text);
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (1.2f, size * 0.055f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

juce::Image drawKnobStrip (int faceSize, float s)
{
    const int frame = scaled ((float) faceSize, s);
    auto image = blankImage (frame, frame * filmStripFrames);
    juce::Graphics g (image);
    for (int i = 0; i < filmStripFrames; ++i)
        drawKnobFace (g, 0.0f, (float) (i * frame), (float) frame, (float) i / (float) (filmStripFrames - 1));
    return image;
}

juce::Image drawWheelStrip (float s)
{
    const int fw = scaled (43.0f, s), fh = scaled (182.0f, s);
    auto image = blankImage (fw * filmStripFrames, fh);
    juce::Graphics g (image);

    for (int i = 0; i < filmStripFrames; ++i)
    {
        const float p = (float) i / (float) (filmStripFrames - 1);
        const Rectangle<float> frame ((float) (i * fw), 0.0f, (float) fw, (float) fh);
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (frame.toNearestInt());

        // the slot the wheel turns in
        fillOutlined (g, frame.reduced (0.5f * s), 5.0f * s, palette::screen, palette::screenOutline);

        // the wheel: a cylinder, light in the middle and shaded towards both ends
        const auto wheel = frame.reduced (5.0f * s, 7.0f * s);
        juce::ColourGradient body (Colour (0xff8a919b), 0.0f, wheel.getY(), Colour (0xff8a919b), 0.0f, wheel.getBottom(), false);
        body.addColour (0.5, Colour (0xfff5f6f8));
        body.addColour (0.2, Colour (0xffd2d6dc));
        body.addColour (0.8, Colour (0xffd2d6dc));
        g.setGradientFill (body);
        g.fillRoundedRectangle (wheel, 3.0f * s);

        // ridges travel with the value; they crowd and fade towards the ends as on a real wheel
        const float radius = wheel.getHeight() * 0.5f, centreY = wheel.getCentreY();
        const float turn = (p - 0.5f) * 1.6f; // radians of wheel rotation
        for (int k = -12; k <= 12; ++k)
        {
            const float a = (float) k * 0.13f + turn;
            if (std::abs (a) >= 1.45f)
                continue;
            const float y = centreY - std::sin (a) * radius * 0.96f;
            g.setColour (Colour (0xff5d646e).withAlpha (0.55f * std::cos (a)));
            g.fillRect (wheel.getX() + 2.0f * s, y - 0.5f, wheel.getWidth() - 4.0f * s, juce::jmax (1.0f, 1.2f * s));
        }

        // the marker shows the value
        const float markerY = centreY - std::sin (turn) * radius * 0.96f;
        const float markerHeight = juce::jmax (2.0f, 5.0f * s * std::cos (turn));
        g.setColour (palette::accent);
        g.fillRect (wheel.getX(), markerY - markerHeight * 0.5f, wheel.getWidth(), markerHeight);
    }
    return image;
}

juce::Image drawMeterStrip (float s)
{
    const int fw = scaled (28.0f, s), fh = scaled (126.0f, s);
    auto image = blankImage (fw * filmStripFrames, fh);
    juce::Graphics g (image);
    constexpr int segments = 18;

    for (int i = 0; i < filmStripFrames; ++i)
    {
        const float p = (float) i / (float) (filmStripFrames - 1);
        const Rectangle<float> frame ((float) (i * fw), 0.0f, (float) fw, (float) fh);
        fillOutlined (g, frame.reduced (0.5f), 4.0f * s, palette::screen, palette::screenOutline);

        const auto inner = frame.reduced (5.0f * s, 5.0f * s);
        const float gap = juce::jmax (1.0f, 1.6f * s);
        const float segmentHeight = (inner.getHeight() - gap * (segments - 1)) / (float) segments;
        const int lit = juce::roundToInt (p * (float) segments);
        for (int k = 0; k < segments; ++k)
        {
            const float y = inner.getBottom() - (float) (k + 1) * segmentHeight - (float) k * gap;
            g.setColour (k < lit ? palette::accent : Colour (0xff444a52));
            g.fillRoundedRectangle (inner.getX(), y, inner.getWidth(), segmentHeight, juce::jmin (1.5f, segmentHeight * 0.3f));
        }
    }
    return image;
}

juce::Image drawStar (int w, int h)
{
    auto image = blankImage (w, h);
    juce::Graphics g (image);
    juce::Path star;
    const float outer = juce::jmin ((float) w, (float) h * 1.05f) * 0.5f;
    star.addStar ({ 0.0f, 0.0f }, 5, outer * 0.45f, outer, 0.0f);
    // fit the star's own bounds into the image, keeping its proportions
    star.applyTransform (star.getTransformToScaleToFit (Rectangle<float> ((float) w, (float) h).reduced (0.25f), true));
    g.setColour (palette::accent);
    g.fillPath (star);
    return image;
}

//==============================================================================
// The main screen's background

namespace
{
struct Label
{
    const char* text;
    float centreX, centreY;
};

/** Labels under knobs and fields, centred on the control they name (design units). */
const Label controlLabels[] = {
    // sub oscillator
    { "FILTER", 249, 83 }, { "OCTAVE", 59, 152 }, { "DRIVE", 155, 152 }, { "LEVEL", 249, 152 },
    // sample oscillator
    { "COLOUR", 334, 152 }, { "LEVEL", 418, 152 }, { "FILTER", 504, 152 }, { "PITCH", 811, 81 },
    // master
    { "DRIVE", 1623, 136 }, { "VOLUME", 1752, 136 }, { "L", 1899, 161 }, { "R", 1936, 161 },
    // oscillator A
    { "PAN", 360, 325 }, { "LEVEL", 478, 325 }, { "PITCH", 61, 388 }, { "PHASE", 156, 388 },
    { "POSITION", 360, 437 }, { "FILTER", 478, 437 }, { "VOICES", 61, 457 }, { "DETUNE", 156, 457 },
    { "SPREAD", 251, 457 },
    // oscillator B
    { "FM", 334, 628 }, { "PAN", 420, 628 }, { "LEVEL", 502, 628 }, { "PITCH", 61, 691 }, { "PHASE", 156, 691 },
    { "POSITION", 360, 741 }, { "FILTER", 478, 741 }, { "VOICES", 61, 761 }, { "DETUNE", 156, 761 },
    { "SPREAD", 251, 761 },
    // amplitude envelope
    { "ZOOM", 1924, 649 }, { "ATTACK", 1512, 763 }, { "DECAY", 1652, 763 }, { "SUSTAIN", 1783, 763 },
    { "RELEASE", 1923, 763 },
    // wheels
    { "RANGE", 78, 1090 }, { "PITCH", 136, 1166 }, { "MOD", 204, 1166 },
    // voice
    { "CURVE", 1809, 998 }, { "VOICES", 1809, 1160 }, { "GLIDE", 1910, 1160 },
};

struct Title
{
    const char* text;
    float x, y;
};

const Title panelTitles[] = {
    { "OSC A", 24, 186 }, { "OSC B", 24, 488 }, { "MASTER", 1468, 16 }, { "AMP ENVELOPE", 1468, 524 },
    { "WHEELS", 24, 814 }, { "VOICE", 1752, 814 }, { "MODULATION", 284, 814 },
};

/** Panels: the rectangles every group of controls sits on (design units). */
const Rectangle<float> panels[] = {
    { 8, 8, 282, 164 },       // sub oscillator
    { 1174, 8, 272, 114 },    // macros
    { 552, 128, 896, 670 },   // presets, centre pages and their tabs
    { 1454, 8, 538, 164 },    // master
    { 1454, 178, 538, 332 },  // filters
    { 1454, 516, 538, 282 },  // amplitude envelope
    { 8, 178, 538, 296 },     // oscillator A
    { 8, 480, 538, 318 },     // oscillator B
    { 8, 806, 254, 386 },     // wheels
    { 1738, 806, 254, 386 },  // voice
    { 268, 806, 1464, 410 },  // modulation: runs off the bottom edge with its pages
};

/** Dark screens under everything that draws itself in the editor's light colours. */
const Rectangle<float> screens[] = {
    { 34, 214, 246, 96 },     // oscillator A's wave display
    { 34, 518, 246, 96 },     // oscillator B's wave display
    { 560, 188, 880, 558 },   // centre pages
    { 1460, 183, 510, 320 },  // filter panel
    { 1480, 556, 352, 101 },  // amplitude envelope display
    { 272, 916, 1456, 290 },  // modulation pages (below their tab bar)
};

/** Value fields: combo boxes, number sliders and name editors. */
const Rectangle<float> fields[] = {
    { 32, 90, 54, 44 },       // sub octave
    { 374, 24, 160, 29 },     // sample
    { 785, 24, 52, 43 },      // sample pitch
    { 564, 141, 172, 29 },    // sound pack
    { 756, 141, 353, 29 },    // preset
    { 1183, 84, 81, 29 }, { 1269, 84, 79, 29 }, { 1354, 84, 79, 29 }, // macro names
    { 58, 1038, 40, 40 },     // pitch-bend range
    { 1783, 942, 53, 44 },    // velocity curve
    { 1782, 1096, 54, 52 },   // polyphony
};

/** Tab bars: the strip behind each row of tab buttons. */
const Rectangle<float> tabBars[] = {
    { 560, 746.4f, 880, 44.6f },  // centre tabs, below their pages
    { 272, 872, 1456, 44.3f },    // modulation tabs, above their pages
};

void drawPanel (juce::Graphics& g, Rectangle<float> design, float s)
{
    fillOutlined (g, snap (design, s), 6.0f * s, palette::panel, palette::panelOutline);
}

/** The sample oscillator's panel: a wide strip of switches on top of a narrower block of knobs,
    leaving room for the preset bar below the switches. */
void drawSamplePanel (juce::Graphics& g, float s)
{
    auto px = [s] (float v) { return std::round (v * s); };
    juce::Path outline;
    outline.startNewSubPath (px (296), px (8));
    outline.lineTo (px (852), px (8));
    outline.lineTo (px (852), px (98));
    outline.lineTo (px (548), px (98));
    outline.lineTo (px (548), px (172));
    outline.lineTo (px (296), px (172));
    outline.closeSubPath();
    const auto rounded = outline.createPathWithRoundedCorners (6.0f * s);
    g.setColour (palette::panel);
    g.fillPath (rounded);
    g.setColour (palette::panelOutline);
    g.strokePath (rounded, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.5f, 0.5f));
}

void drawScreen (juce::Graphics& g, Rectangle<float> design, float s, float radius)
{
    const auto r = snap (design, s);
    fillOutlined (g, r, radius * s, palette::screen, palette::screenOutline);
    // a faint inner shadow along the top edge gives the screen its depth
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.35f), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f,
                                r.getY() + juce::jmax (2.0f, 6.0f * s), false);
    g.setGradientFill (shade);
    g.fillRoundedRectangle (r.reduced (1.0f), juce::jmax (0.0f, radius * s - 1.0f));
}

void drawBrand (juce::Graphics& g, float s)
{
    const Rectangle<float> area (860 * s, 8 * s, 306 * s, 114 * s);
    // The name itself is the editor's word mark, drawn over this spot; the skin carries only the line below it.
    drawSpacedText (g, "WAVETABLE SYNTHESISER", area.withTrimmedTop (78 * s).withHeight (20 * s), 14 * s, false, 0.22f,
                    palette::label);
}
} // namespace

juce::Image drawBackground (float s)
{
    auto image = juce::Image (juce::Image::RGB, scaled (2000, s), scaled (1200, s), false);
    juce::Graphics g (image);
    g.fillAll (palette::background);

    for (const auto& panel : panels)
        drawPanel (g, panel, s);
    drawSamplePanel (g, s);

    for (const auto& bar : tabBars)
    {
        g.setColour (Colour (0xffdde1e6));
        g.fillRect (snap (bar, s));
    }
    for (const auto& screen : screens)
        drawScreen (g, screen, s, 4.0f);
    for (const auto& field : fields)
        drawScreen (g, field, s, 3.0f);

    for (const auto& title : panelTitles)
        drawSpacedText (g, title.text, { title.x * s, title.y * s, 300 * s, 22 * s }, 18 * s, true, 0.12f, palette::text,
                        juce::Justification::centredLeft);

    for (const auto& label : controlLabels)
        drawSpacedText (g, label.text, { (label.centreX - 60) * s, (label.centreY - 10) * s, 120 * s, 20 * s }, 16 * s, true,
                        0.06f, palette::label);

    // The maker's name closes the modulation panel's header on the right.
    drawSpacedText (g, "HALVERN AUDIO", { 1300 * s, 814 * s, 420 * s, 22 * s }, 15 * s, false, 0.3f, palette::label,
                    juce::Justification::centredRight);
    drawBrand (g, s);
    return image;
}

//==============================================================================
// The Factory pack's tile

juce::Image drawFactoryPackTile()
{
    constexpr int size = 168;
    auto image = juce::Image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (palette::background);
    drawPanel (g, { 4, 4, 160, 160 }, 1.0f);

    const Rectangle<float> screenArea (12, 12, 144, 110);
    drawScreen (g, screenArea, 1.0f, 4.0f);

    // Seven frames of a wavetable that morphs from a sine (in front, the frame that plays) to a
    // sawtooth (at the back, up and to the right, fainter), drawn from the back forwards.
    constexpr int frames = 7;
    const float width = 92.0f, amplitude = 13.0f;
    g.saveState();
    g.reduceClipRegion (screenArea.reduced (2.0f).toNearestInt());
    for (int f = frames - 1; f >= 0; --f)
    {
        const float morph = (float) f / (float) (frames - 1);
        const float x0 = 22.0f + 6.0f * (float) f, centreY = 98.0f - 8.5f * (float) f;
        juce::Path wave;
        for (int i = 0; i <= 64; ++i)
        {
            const float t = (float) i / 64.0f;
            const float sine = std::sin (t * juce::MathConstants<float>::twoPi);
            const float saw = t < 0.5f ? 2.0f * t : 2.0f * t - 2.0f;
            const float v = (1.0f - morph) * sine + morph * saw;
            const juce::Point<float> p (x0 + t * width, centreY - v * amplitude);
            if (i == 0)
                wave.startNewSubPath (p);
            else
                wave.lineTo (p);
        }
        const bool front = f == 0;
        g.setColour (front ? palette::accent : Colour (0xffdfe3e8).withAlpha (0.80f - 0.08f * (float) f));
        g.strokePath (wave, juce::PathStrokeType (front ? 2.2f : 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.restoreState();

    // One word, large enough to read where the page shows the tile at a third of its size.
    drawSpacedText (g, "FACTORY", { 4, 126, 160, 34 }, 25.0f, true, 0.1f, palette::text);
    return image;
}

//==============================================================================
// The on-screen keyboard

juce::Image drawKeyboardBackground()
{
    constexpr int w = 1456, h = 284;
    constexpr float side = 24.0f, top = 30.0f;
    auto image = juce::Image (juce::Image::RGB, w, h, false);
    juce::Graphics g (image);
    g.fillAll (palette::panel);

    // the key bed shows as thin dark lines between the white keys
    g.setColour (Colour (0xff5b626c));
    g.fillRect (Rectangle<float> (side, top, (float) w - 2.0f * side, (float) h - top));
    // a felt strip along the back of the keys
    g.setColour (Colour (0xff30343a));
    g.fillRect (Rectangle<float> (side - 4.0f, top - 5.0f, (float) w - 2.0f * side + 8.0f, 5.0f));

    // octave names above each C (the keyboard starts on C1 and spans four octaves of 7 white keys)
    const float keyWidth = ((float) w - 2.0f * side) / 28.0f;
    for (int octave = 0; octave < 4; ++octave)
        drawSpacedText (g, "C" + juce::String (octave + 1), { side + (float) (octave * 7) * keyWidth, 4.0f, keyWidth, 18.0f },
                        14.0f, true, 0.05f, palette::label);
    return image;
}

juce::Image drawBlackKey()
{
    constexpr int w = 36, h = 180;
    auto image = blankImage (w, h);
    juce::Graphics g (image);
    const Rectangle<float> key (0.0f, 0.0f, (float) w, (float) h);

    juce::ColourGradient body (Colour (0xff3a3e45), 0.0f, 0.0f, Colour (0xff17191c), (float) w, 0.0f, false);
    g.setGradientFill (body);
    g.fillRect (key);

    // the front slope at the tip, lit from above
    const auto tip = key.withTop ((float) h - 16.0f).reduced (3.0f, 0.0f).withTrimmedBottom (3.0f);
    juce::ColourGradient slope (Colour (0xff5a6068), 0.0f, tip.getY(), Colour (0xff2a2d32), 0.0f, tip.getBottom(), false);
    g.setGradientFill (slope);
    g.fillRoundedRectangle (tip, 2.0f);

    // a soft highlight down the left side
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.fillRect (key.withWidth (3.0f).withTrimmedBottom (18.0f).translated (3.0f, 0.0f));
    g.setColour (Colour (0xff0d0e10));
    g.drawRect (key, 1.0f);
    return image;
}
}
