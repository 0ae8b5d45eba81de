#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace vardexcontent
{
/** One picture of a skin: its path inside a resolution folder ("HD" or "SD") and how to draw
    it at a scale (1 for "HD", 0.5 for "SD": drawn again at that size, never shrunk). */
struct SkinFile
{
    juce::String path;
    std::function<juce::Image (float scale)> draw;
};

/** Every picture of one resolution folder of the factory skin "01 Light": the background, the
    three pictures (plain, pressed, hover) of each of the 39 image buttons, the knob, wheel and
    meter film strips and the favourite star, under the file names the main screen loads. */
std::vector<SkinFile> makeFactorySkinFiles();

/** The on-screen keyboard's pictures ("Background.png", "Black/Black_1.png"), one size only. */
std::vector<SkinFile> makeKeyboardFiles();

/** Writes the factory skin into contentFolder/Expansions/Factory/Skins: "01 Light" with its
    "HD" and "SD" folders, its "Keyboard" folder and its "Skin Settings.txt", and the same whole
    skin as "Light Skin" (the keyboard fallback folder and the default skin name, which the skin
    menu offers as well). Files that already exist are kept. Returns false (with a message) when
    a file cannot be written. */
bool writeFactorySkin (const juce::File& contentFolder, juce::String& error, int& filesWritten, int& filesKept);

/** Writes 'data' to 'target' through a temporary file unless 'target' exists already. */
bool writeNewFile (const juce::File& target, const juce::MemoryBlock& data, juce::String& error, int& written, int& kept);

/** An image as PNG bytes (8 bits per channel; the same bytes for the same pixels). */
juce::MemoryBlock encodePng (const juce::Image& image);
}
