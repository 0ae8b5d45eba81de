#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One sound-pack tile: the pack's picture as a button that fires on mouse-down, a
    right-click menu that offers to pack the sound pack into one archive (not for
    "Factory"), a drop target for ".zip" and ".vardexExpansion" archives, and a progress
    bar with "Processing..." while a job runs for it. */
class ImageDropButton : public juce::ImageButton,
                        public juce::FileDragAndDropTarget
{
public:
    /** The look-and-feel colour of the skin's main colour (the accent). */
    static constexpr int accentColourId = 0xd56d;

    struct FileListener
    {
        virtual ~FileListener() = default;
        virtual void fileDropped (const juce::String& archivePath) = 0;
        virtual void zipRequested (const juce::String& packName, ImageDropButton* tile) = 0;
    };

    ImageDropButton();

    void addFileListener (FileListener* listener);
    void setProgress (double newProgress) { progress = newProgress; }
    double getProgress() const noexcept { return progress; }
    bool isDragOver() const noexcept { return dragOver; }

    /** Whether a path names an archive a tile accepts: ".zip" or ".vardexExpansion",
        case-sensitive, taken after the last dot of the file name. */
    static bool isArchivePath (const juce::String& path);

    /** The right-click menu: empty for the tile named exactly "Factory". */
    juce::PopupMenu buildMenu() const;
    /** Carries out a chosen item of buildMenu (0 = dismissed). */
    void applyMenuChoice (int itemId);

    /** Sets the tile's picture, stretched over the whole tile, with the hover tint made
        from the accent colour at alpha 64. */
    void setTileImage (const juce::Image& image, juce::Colour accent);

    void mouseDown (const juce::MouseEvent& event) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool dragOver = false;
    double progress = 1.0;
    juce::Array<FileListener*> fileListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDropButton)
};
