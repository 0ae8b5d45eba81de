#include "gui/frame/TextFit.h"
#include <limits>
#include <optional>
#include <vector>

namespace calvet
{

namespace
{
// Widths scale with the font height, so every width is measured once, at a reference
// height, and the fitting height follows by proportion.
constexpr float referenceHeight = 100.0f;
// JUCE measures a laid-out line from its first glyph's left to its last glyph's right,
// which can exceed the advance width by a fraction of a pixel.
constexpr float slack = 0.98f;

float widthAtReference (const juce::Font& font, const juce::String& text)
{
    return font.withHeight (referenceHeight).getStringWidthFloat (text);
}

/** The words of a text, with the width (at the reference height) of every run of
    consecutive words joined by spaces: measured once, for every line count tried. */
class WordRuns
{
public:
    WordRuns (const juce::StringArray& w, const juce::Font& font) : words (w), count (w.size())
    {
        widths.resize ((size_t) (count * (count + 1)));
        for (int from = 0; from < count; ++from)
            for (int to = from + 1; to <= count; ++to)
                widths[index (from, to)] = widthAtReference (font, joined (from, to));
    }

    int size() const noexcept { return count; }

    /** Words [from, to) joined by spaces. */
    juce::String joined (int from, int to) const
    {
        juce::StringArray part;
        for (int i = from; i < to; ++i)
            part.add (words[i]);
        return part.joinIntoString (" ");
    }

    float width (int from, int to) const { return widths[index (from, to)]; }

private:
    const juce::StringArray& words;
    const int count;
    std::vector<float> widths;

    size_t index (int from, int to) const noexcept { return (size_t) (from * (count + 1) + to); }
};

/** The words split into n lines (in order) so that the widest line is as narrow as it
    can be; returns that width (at the reference height) and fills lines. */
float balancedLines (const WordRuns& words, int n, juce::StringArray& lines)
{
    const int count = words.size();

    // best[k][i]: the narrowest widest line for the first i words in k lines.
    constexpr float none = std::numeric_limits<float>::max();
    std::vector<std::vector<float>> best ((size_t) n + 1, std::vector<float> ((size_t) count + 1, none));
    std::vector<std::vector<int>> cut ((size_t) n + 1, std::vector<int> ((size_t) count + 1, 0));
    best[0][0] = 0.0f;
    for (int k = 1; k <= n; ++k)
        for (int i = k; i <= count; ++i)
            for (int j = k - 1; j < i; ++j)
            {
                if (best[(size_t) k - 1][(size_t) j] == none)
                    continue;
                const float widest = juce::jmax (best[(size_t) k - 1][(size_t) j], words.width (j, i));
                if (widest < best[(size_t) k][(size_t) i])
                {
                    best[(size_t) k][(size_t) i] = widest;
                    cut[(size_t) k][(size_t) i] = j;
                }
            }

    lines.clear();
    for (int k = n, i = count; k > 0; --k)
    {
        const int j = cut[(size_t) k][(size_t) i];
        lines.insert (0, words.joined (j, i));
        i = j;
    }
    return best[(size_t) n][(size_t) count];
}

/** The largest height (not above the maximum) at which lines of that reference width fit. */
float heightFor (float widestAtReference, int numLines, juce::Rectangle<float> area, const TextFitRules& rules)
{
    auto h = juce::jmin (rules.maximumFontHeight, area.getHeight() / (float) numLines);
    if (widestAtReference > 0.0f)
        h = juce::jmin (h, slack * referenceHeight * area.getWidth()
                               / (widestAtReference * rules.minimumHorizontalScale));
    return h;
}

float oneLineHeight (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                     const TextFitRules& rules)
{
    return heightFor (widthAtReference (font, text.trim()), 1, area, rules);
}
} // namespace

juce::Rectangle<float> FittedText::getBounds() const
{
    return glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, false) : juce::Rectangle<float>();
}

FittedText fitText (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, const TextFitRules& rules)
{
    FittedText result;
    // Line breaks in the text count as spaces: the lines are the fitting's to choose.
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", {});
    words.removeEmptyStrings();
    const auto trimmed = words.joinIntoString (" ");
    if (trimmed.isEmpty() || area.isEmpty())
        return result;

    // The tallest layout over every number of lines allowed, fewer lines winning a tie.
    float height = 0.0f;
    juce::StringArray lines { trimmed };
    const int mostLines = juce::jlimit (1, juce::jmax (1, words.size()), rules.maximumLines);
    std::optional<WordRuns> runs;   // measured only when more than one line is tried
    if (mostLines > 1)
        runs.emplace (words, font);
    for (int n = 1; n <= mostLines; ++n)
    {
        juce::StringArray candidate;
        const float widest = n == 1 ? widthAtReference (font, trimmed) : balancedLines (*runs, n, candidate);
        const float h = heightFor (widest, n, area, rules);
        if (h > height + 0.01f)
        {
            height = h;
            lines = n == 1 ? juce::StringArray { trimmed } : candidate;
        }
    }

    result.complete = height >= rules.minimumFontHeight;
    if (! result.complete)
    {
        // Even the smallest legible font does not hold it all: as many lines of that size
        // as the box takes, the last one cut by JUCE's ellipsis.
        height = juce::jmin (rules.minimumFontHeight, area.getHeight());
        const int numLines = juce::jlimit (1, mostLines, (int) (area.getHeight() / juce::jmax (1.0f, height)));
        juce::StringArray candidate;
        if (numLines > 1)
            balancedLines (*runs, numLines, candidate);
        lines = numLines > 1 ? candidate : juce::StringArray { trimmed };
    }

    const auto sized = font.withHeight (height);
    const float block = height * (float) lines.size();
    float top = area.getY();
    if (justification.testFlags (juce::Justification::bottom))
        top = area.getBottom() - block;
    else if (! justification.testFlags (juce::Justification::top))
        top = area.getY() + (area.getHeight() - block) * 0.5f;

    const auto lineJustification = juce::Justification (justification.getOnlyHorizontalFlags()
                                                        | (int) juce::Justification::verticallyCentred);
    for (int i = 0; i < lines.size(); ++i)
        result.glyphs.addFittedText (sized, lines[i], area.getX(), top + height * (float) i, area.getWidth(), height,
                                     lineJustification, 1, rules.minimumHorizontalScale);

    result.lines = lines;
    result.fontHeight = height;
    return result;
}

float commonFittingHeight (const juce::StringArray& texts, const juce::Font& font, juce::Rectangle<float> area,
                           const TextFitRules& rules)
{
    float height = rules.maximumFontHeight;
    for (const auto& text : texts)
        height = juce::jmin (height, oneLineHeight (text, font, area, rules));
    return juce::jmax (height, rules.minimumFontHeight);
}

} // namespace calvet
