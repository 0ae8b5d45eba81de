/*
 * Builds a 2000 x 1200 sheet of labelled cells, each holding a real widget set to a fixed state,
 * so that one picture shows how the widgets draw. The sheet's constructor takes the look-and-feel
 * and the skin from the page context, makes the widgets one after another and hands each to
 * addCell, then calls layOut once the list of cells is complete. Some widgets are handed pointers
 * to data in the sheet or in the plug-in state, so both have to outlive them. Callers hold a plain
 * component and pass it back to galleryCellBounds to learn where the cells lie.
 */
#include "tools/vardex-snapshot/Gallery.h"
#include "core/PluginState.h"
#include "core/FloatArrayParameter.h"
#include "gui/frame/CalvetDefaultLookAndFeel.h"
#include "gui/frame/Knob.h"
#include "gui/frame/MacroKnob.h"
#include "gui/frame/ImageToggleButton.h"
#include "gui/frame/OnOffButton.h"
#include "gui/frame/QuixComboBox.h"
#include "gui/frame/QuixListBox.h"
#include "gui/frame/TabbedScreen.h"
#include "gui/frame/NumberDragSlider.h"
#include "gui/frame/CurveSlider.h"
#include "gui/frame/SkinImages.h"
#include "gui/synth/GateComponent.h"

namespace snapshot
{

namespace
{
// The cell's layout, its painting and the sheet's row heights all use this value, so a change here
// moves the three together.
constexpr int labelHeight = 34;

/** One widget in one state, under its label, on a white panel. */
struct Cell : public juce::Component
{
    // Takes ownership of the widget, which must not be null because it is dereferenced at once.
    // Only the size of widgetArea counts, since resized() works out the position.
    Cell (const juce::String& labelText, std::unique_ptr<juce::Component> w, juce::Rectangle<int> widgetArea)
        : label (labelText), widget (std::move (w)), area (widgetArea)
    {
        setComponentID ("cell");
        addAndMakeVisible (*widget);
    }

    void resized() override
    {
        // The wanted size is an upper limit: in a cell 310 wide, a 420 x 190 widget is cut to 294
        // wide. The centre is that of the space under the label, so in a cell 208 high a 150 high
        // widget is centred at 34 + 174 / 2 = 121 and covers 46 to 196.
        widget->setBounds (area.withSizeKeepingCentre (juce::jmin (area.getWidth(), getWidth() - 16),
                                                       juce::jmin (area.getHeight(), getHeight() - labelHeight - 12))
                               .withCentre ({ getWidth() / 2, labelHeight + (getHeight() - labelHeight) / 2 }));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xffc4c7cc));
        g.drawRect (getLocalBounds(), 2);
        g.setColour (juce::Colour (0xff2a2d33));
        g.setFont (juce::Font ("DejaVu Sans", 22.0f, juce::Font::plain));
        g.drawText (label, 8, 6, getWidth() - 16, labelHeight - 8, juce::Justification::centred);
    }

    juce::String label;
    std::unique_ptr<juce::Component> widget;
    juce::Rectangle<int> area;
};

struct ListModel : public juce::ListBoxModel
{
    int getNumRows() override { return 6; }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll (juce::Colour (0xffe2342b));
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xff2a2d33));
        g.setFont (juce::Font ("DejaVu Sans", 20.0f, juce::Font::plain));
        // Rows count from 0 and the text from 1, so row 1, the one the sheet selects, reads
        // "Preset 2".
        g.drawText ("Preset " + juce::String (row + 1), 10, 0, width - 20, height, juce::Justification::centredLeft);
    }
};

/** The widget kit's sheet, in design units (2000 x 1200). */
class GallerySheet : public juce::Component
{
public:
    // c.state must outlive the sheet, which uses its look-and-feel and gives one of its parameters
    // to the bar editor. Building the sheet also changes the state, because the gate pattern is
    // written into that parameter.
    explicit GallerySheet (PageContext& c)
        : lookAndFeel (c.state.getLookAndFeel())
    {
        setLookAndFeel (lookAndFeel);
        // Has to come before layOut(), which divides getWidth() into columns.
        setSize (2000, 1200);

        const auto expansions = c.state.getDataFolder().getChildFile ("Expansions");
        const auto skin = SkinImages::load (SkinImages::resolve (expansions, "Factory/Skins/01 Light", true));
        const char* stateNames[] = { "minimum", "middle", "maximum" };
        const double values[] = { 0.0, 0.5, 1.0 };

        // Knobs: skin film strips and look-and-feel drawing, at both ends and the middle.
        struct StripKind { const char* name; SkinImages::Strip strip; int side; };
        const StripKind strips[] = { { "Big knob", SkinImages::Strip::bigLeft, 150 },
                                     { "Small knob", SkinImages::Strip::smallRight, 110 } };
        for (auto& kind : strips)
            for (int i = 0; i < 3; ++i)
            {
                auto knob = std::make_unique<calvet::Knob>();
                knob->setRange (0.0, 1.0);
                knob->setValue (values[i], juce::dontSendNotification);
                // A strip that the skin lacks, or whose image is invalid, leaves the knob without
                // one. The cell is added all the same, so the cells after it keep their places.
                auto found = skin.strips.find (kind.strip);
                if (found != skin.strips.end() && found->second.isValid())
                    knob->setFilmStrip (found->second, 101, SkinImages::isVertical (kind.strip));
                addCell (juce::String (kind.name) + ", " + stateNames[i], std::move (knob), kind.side, kind.side);
            }
        for (int i = 0; i < 3; ++i)
        {
            auto knob = std::make_unique<calvet::Knob>();
            knob->setRange (0.0, 1.0);
            knob->setValue (values[i], juce::dontSendNotification);
            // Gives 0.25, 0.5 and 0.75. The knob receives the address of the value, so it sits in
            // a member that lasts as long as the sheet and not in a local of this loop.
            ringValues[i] = (float) (0.25 + 0.25 * i);
            knob->setModulationDisplay (&ringValues[i], true);
            knob->drawModulationRing();
            addCell (juce::String ("Drawn knob + ring, ") + stateNames[i], std::move (knob), 150, 150);
        }
        {
            auto macro = std::make_unique<MacroKnob>();
            macro->setRange (0.0, 1.0);
            macro->setValue (0.7, juce::dontSendNotification);
            auto found = skin.strips.find (SkinImages::Strip::macro);
            if (found != skin.strips.end() && found->second.isValid())
                macro->setFilmStrip (found->second, 101, SkinImages::isVertical (SkinImages::Strip::macro));
            addCell ("Macro knob", std::move (macro), 150, 150);
        }
        auto knob = std::make_unique<calvet::Knob>();
        knob->setRange (0.0, 1.0);
        knob->setValue (0.4, juce::dontSendNotification);
        knob->setEnabled (false);
        addCell ("Knob, disabled", std::move (knob), 150, 150);

        // Switches: skin images and drawn, off and on.
        const SkinImages::ButtonImages* images = nullptr;
        // Takes the first entry with both an on and an off picture; the hover picture is not
        // checked. If there is none, the two skin switch cells are left out and later cells move
        // up, which makes 23 cells instead of 25.
        for (auto& entry : skin.buttons)
            if (entry.second.on.isValid() && entry.second.off.isValid())
            {
                // Points into the skin's own container. That is a const local, so the pointer
                // holds until the constructor ends and must not be kept for longer.
                images = &entry.second;
                break;
            }
        for (bool on : { false, true })
        {
            if (images != nullptr)
            {
                auto button = std::make_unique<calvet::ImageToggleButton>();
                button->setImages (images->on, images->off, images->hover);
                button->setToggleState (on, juce::dontSendNotification);
                // Both states take their size from the off picture, so the two cells match even if
                // the on picture differs in size.
                addCell (juce::String ("Skin switch, ") + (on ? "on" : "off"), std::move (button),
                         images->off.getWidth(), images->off.getHeight());
            }
            auto drawn = std::make_unique<calvet::ImageToggleButton>();
            drawn->setButtonText ("Retrig");
            drawn->setToggleState (on, juce::dontSendNotification);
            addCell (juce::String ("Drawn switch, ") + (on ? "on" : "off"), std::move (drawn), 180, 50);

            auto onOff = std::make_unique<OnOffButton>();
            onOff->setToggleState (on, juce::dontSendNotification);
            addCell (juce::String ("On/off, ") + (on ? "on" : "off"), std::move (onOff), 60, 60);
        }

        // Lists and values.
        for (bool steps : { false, true })
        {
            auto combo = std::make_unique<calvet::QuixComboBox> (steps);
            // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected"; id 2 is
            // therefore "High Pass".
            combo->addItemList ({ "Low Pass", "High Pass", "Band Pass", "Notch" }, 1);
            combo->setSelectedId (2, juce::dontSendNotification);
            addCell (steps ? "Combo box, steps" : "Combo box", std::move (combo), 300, 44);
        }
        {
            auto slider = std::make_unique<NumberDragSlider>();
            slider->setRange (-24.0, 24.0, 1.0);
            slider->setValue (7.0, juce::dontSendNotification);
            addCell ("Number slider", std::move (slider), 120, 44);
        }
        for (double v : { 0.2, 0.8 })
        {
            auto curve = std::make_unique<CurveSlider>();
            curve->setRange (0.0, 1.0);
            curve->setValue (v, juce::dontSendNotification);
            addCell ("Curve slider, " + juce::String (v, 1), std::move (curve), 120, 80);
        }
        {
            auto list = std::make_unique<calvet::QuixListBox> ("list", &listModel);
            list->setRowHeight (30);
            // Makes the list read its row count from the model first: a JUCE list box ignores the
            // selection of a row beyond the count it last read.
            list->updateContent();
            list->selectRow (1);
            addCell ("List box, row selected", std::move (list), 300, 190);
        }
        {
            auto tabs = std::make_unique<TabbedScreen>();
            for (auto name : { "Osc +", "Sequencer", "Effects" })
            {
                // The tabs are given a raw pointer, so tabPages keeps the ownership and the label
                // survives the end of this loop.
                auto content = std::make_unique<juce::Label> (juce::String(), juce::String (name) + " page");
                content->setJustificationType (juce::Justification::centred);
                tabs->addTab (name, content.get(), false);
                tabPages.push_back (std::move (content));
            }
            // Tabs count from 0, so this is "Sequencer", a current tab with another one on either
            // side.
            tabs->setCurrentTab (1);
            addCell ("Tabbed screen", std::move (tabs), 420, 190);
        }
        {
            // The pattern written below uses each of its 16 heights once, because 5 and 16 share
            // no factor: steps 0 to 4 get 1/16, 6/16, 11/16, 16/16 and 5/16.
            auto gate = std::make_unique<GateComponent>();
            // The first parameter whose id has this ending is used. Without a match the cell is
            // still added, with no array set.
            for (auto& array : c.state.getFloatArrayParameters())
                if (array->id.endsWith ("trGarr"))
                {
                    // A gate pattern that shows every bar height.
                    for (int i = 0; i < 16; ++i)
                        array->setValueAt (i, (float) ((i * 5) % 16 + 1) / 16.0f);
                    gate->setArray (array.get());
                    break;
                }
            addCell ("Bar editor", std::move (gate), 420, 190);
        }

        layOut();
    }

    ~GallerySheet() override
    {
        // Cells and widgets go first: they refer to the look-and-feel and the tab pages.
        removeAllChildren();
        // removeAllChildren() only detaches the cells; this deletes them and their widgets while
        // the members they point to still exist.
        cells.clear();
        // JUCE asserts if a look-and-feel is destroyed while a component still refers to it, so
        // the sheet lets go of it here.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xffe9eaec));
    }

    /** The cells' bounds in sheet units. */
    juce::Array<juce::Rectangle<int>> getCellBounds() const
    {
        juce::Array<juce::Rectangle<int>> result;
        for (auto& cell : cells)
            result.add (cell->getBounds());
        return result;
    }

private:
    // The order of the calls is the order on the sheet: index 7 lands in the second row, second
    // column.
    void addCell (const juce::String& label, std::unique_ptr<juce::Component> widget, int w, int h)
    {
        auto cell = std::make_unique<Cell> (label, std::move (widget), juce::Rectangle<int> (w, h));
        addAndMakeVisible (*cell);
        cells.push_back (std::move (cell));
    }

    void layOut()
    {
        // Six columns; rows as tall as their tallest widget needs.
        constexpr int columns = 6, margin = 20;
        // (2000 - 20 * 7) / 6 = 310. The seven margins are the five gaps and the two outer edges,
        // so the columns start at 20, 350, 680, 1010, 1340 and 1670.
        const int cellWidth = (getWidth() - margin * (columns + 1)) / columns;
        int y = margin;
        for (size_t first = 0; first < cells.size(); first += columns)
        {
            int rowHeight = 0;
            // A 150 high widget makes its row at least 150 + 34 + 24 = 208 high. The limit on i
            // matters for the last row, which may hold fewer than six cells.
            for (size_t i = first; i < juce::jmin (cells.size(), first + columns); ++i)
                rowHeight = juce::jmax (rowHeight, cells[i]->area.getHeight() + labelHeight + 24);
            for (size_t i = first; i < juce::jmin (cells.size(), first + columns); ++i)
                cells[i]->setBounds (margin + (int) (i - first) * (cellWidth + margin), y, cellWidth, rowHeight);
            y += rowHeight + margin;
        }
    }

    calvet::CalvetDefaultLookAndFeel* lookAndFeel;
    float ringValues[3] {};
    ListModel listModel;
    std::vector<std::unique_ptr<juce::Label>> tabPages;
    // Declared after the members that the widgets point to, and so destroyed before them even if
    // the constructor throws and the destructor never runs.
    std::vector<std::unique_ptr<Cell>> cells;
};
} // namespace

std::unique_ptr<juce::Component> makeGallery (PageContext& c)
{
    return std::make_unique<GallerySheet> (c);
}

// The bounds come in the order the cells were added. For a component that is not a gallery sheet
// the cast fails and the result is empty.
juce::Array<juce::Rectangle<int>> galleryCellBounds (juce::Component& gallery)
{
    if (auto* sheet = dynamic_cast<GallerySheet*> (&gallery))
        return sheet->getCellBounds();
    return {};
}

} // namespace snapshot
