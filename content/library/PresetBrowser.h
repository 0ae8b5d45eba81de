#pragma once

#include "gui/frame/QuixListBox.h"

class PresetBrowser;

/** One column of the preset browser (folders or presets): a list box that is its own
    model and shows a name array the browser owns. */
class BrowserSection : public calvet::QuixListBox,
                       public juce::ListBoxModel
{
public:
    static constexpr int rowHeightPixels = 34;

    BrowserSection (const juce::StringArray* names, PresetBrowser* owner);
    ~BrowserSection() override;

    void setPresetColumn (bool isPresetColumn) noexcept { presetColumn = isPresetColumn; }
    bool isPresetColumn() const noexcept { return presetColumn; }
    int getLastRow() const noexcept { return lastRow; }
    bool isReclickArmed() const noexcept { return reclickFlag >= 1.0f; }

    /** Selects name alone (none when absent), scrolls it into view, repaints it. */
    void selectByName (const juce::String& name);
    /** The same for a row (none when out of range): where two rows show the same name. */
    void selectByRow (int row);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void rowRightClicked (int row) override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    float reclickFlag = 1.0f;
    bool presetColumn = false;
    int lastRow = 0;
    PresetBrowser* owner = nullptr;
    const juce::StringArray* names = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSection)
};

/** The "Browser" page: the category folders of one sound pack's "Presets" folder on the
    left (headed by a row named after that folder itself when presets lie directly in it),
    the presets of the selected folder on the right. A folder row stands for a bank name:
    a category's is its name, that of the head row is the empty name, so a category that is
    itself called "Presets" stays a row of its own. It tells its listeners which
    folder or preset was chosen; it loads nothing itself. A right click on a preset marks
    or unmarks it as a favourite: a copy under <favourites root>/<folder>. */
class PresetBrowser : public juce::Component,
                      public juce::ScrollBar::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void folderSelected (const juce::File& folder) = 0;
        virtual void presetSelected (const juce::File& preset) = 0;
        virtual void browserScrolled (double, double) {}
    };

    PresetBrowser (const juce::File& presetRoot, const juce::File& favouritesRoot, const juce::Image* starImage,
                   const juce::String& currentFolder, const juce::String& currentPreset);
    ~PresetBrowser() override;

    void setFileExtension (const juce::String& extension) { fileExtension = extension; }
    const juce::String& getFileExtension() const noexcept { return fileExtension; }
    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }
    void setFavouriteImage (const juce::Image& image);
    const juce::Image& getFavouriteImage() const noexcept { return favouriteImage; }

    void setRoots (const juce::File& presetRoot, const juce::File& favouritesRoot);
    void setPresetRoot (const juce::File& presetRoot);
    void rescanPresets();

    /** Selects the folder of a bank name: a category, or with the empty name the preset root
        itself (as with its own name, from states saved before that row had the empty name,
        when no category has it). */
    void selectFolder (const juce::String& name, bool notify);
    void selectPreset (const juce::String& name, bool notify);
    juce::String getSelectedFolder() const;
    /** True when a row of the folder column is selected (getSelectedFolder then names it;
        otherwise it names the preset root itself). */
    bool hasSelectedFolder() const;
    /** The bank name of a folder row: the category's name, or the empty name for the row of
        the preset root itself; the empty name too for a row out of range. */
    juce::String getFolderBank (int row) const;
    /** The folder row that stands for a bank name (see selectFolder); -1 when none does. */
    int getFolderRow (const juce::String& bank) const;
    /** True when the folder column is headed by the row of the preset root itself. */
    bool hasRootRow() const noexcept { return rootRow; }
    /** What the row of the preset root itself reads (drawn in italics besides). */
    static constexpr const char* noCategoryLabel = "(No category)";
    /** What a bank's row reads: the category's whole name, or noCategoryLabel for the preset
        root itself. */
    juce::String labelOf (const juce::String& bank) const;

    void stepPreset (BrowserSection* column, const juce::String& name, int row);
    /** Marks or unmarks a preset of the current folder as a favourite. The list of
        favourites changes only when the file operation succeeded; returns whether it did. */
    bool toggleFavourite (const juce::String& name);

    const juce::StringArray& getFolderNames() const noexcept { return folderNames; }
    const juce::StringArray& getPresetNames() const noexcept { return presetNames; }
    /** How many times the preset list has been read from its folder (a full folder scan
        each): what a restore into an open window costs. */
    int getPresetListReads() const noexcept { return presetListReads; }
    const juce::StringArray& getFavouriteNames() const noexcept { return favouriteNames; }
    const juce::String& getCurrentFolder() const noexcept { return currentFolder; }
    const juce::String& getCurrentPreset() const noexcept { return currentPreset; }
    const juce::File& getPresetRoot() const noexcept { return presetRoot; }
    const juce::File& getFavouritesRoot() const noexcept { return favouritesRoot; }
    bool isShowingFavouritesHint() const noexcept { return favouritesHint; }
    bool rootsDiffer() const;
    BrowserSection& getFolderColumn() noexcept { return *folderColumn; }
    BrowserSection& getPresetColumn() noexcept { return *presetColumn; }

    /** Draws the favourite star (the image, or a drawn star when there is none) at (x, y). */
    void drawStar (juce::Graphics& g, int x, int y, int rowHeight) const;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

private:
    void scanFavourites();
    void scanFolders (const juce::File& root, bool update);
    void scanPresets (const juce::File& folder, bool update);
    /** True when the folder of a bank name holds a preset file (as scanPresets lists them). */
    bool holdsPresets (const juce::String& bank) const;
    juce::File folderFile (const juce::String& name) const;
    /** True when a bank name stands for the preset root itself rather than a category. */
    bool namesPresetRoot (const juce::String& bank) const;
    /** The folder of the favourites tree that holds a bank's favourites: the favourites root
        itself for the preset root's own presets, else the folder named after the category. */
    juce::File favouritesFolderOf (const juce::String& bank) const;
    /** The sound-pack root both preset roots lie in: nothing is listed, read or written
        through a link that leads out of it. */
    juce::File contentRoot() const;
    juce::Array<juce::File> presetFilesIn (const juce::File& folder) const;

    juce::StringArray favouriteNames;
    juce::Image favouriteImage;
    juce::File presetRoot, favouritesRoot;
    bool favouritesHint = false;
    /** Set while folderNames[0] is the row of the preset root itself. */
    bool rootRow = false;
    juce::Array<Listener*> listeners;
    juce::StringArray folderNames, presetNames;
    juce::String currentPreset, currentFolder;
    juce::String fileExtension { ".calvet" };
    std::unique_ptr<BrowserSection> folderColumn, presetColumn;
    int presetListReads = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
