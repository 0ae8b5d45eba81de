// Every modulation row 0..79 through the page that shows it: routing from the destination
// menu, the amount knob, the on/off button, "---", a dismissed menu, and a refresh after a
// state load that writes nothing back.
#include "PageRowsFixture.h"
#include "MenuWalk.h"
#include <gtest/gtest.h>

namespace ModulationPagesTests
{

namespace
{
/** Counts every change the matrix state announces and every amount-parameter value change. */
struct Spy : calvet::ModulationMatrixState::Listener
{
    explicit Spy (calvet::PluginState& s) : state (s)
    {
        state.getModulationMatrixState()->addListener (this);
        for (int row = 0; row < 48; ++row)
            state.addParameterCallback (pagerows::amountId (row), [this] (float) { ++parameterWrites; }, false);
    }
    ~Spy() override { state.getModulationMatrixState()->removeListener (this); }

    void matrixRowChanged (calvet::ModulationMatrixState::Row*, bool) override { ++rowNotices; }
    void modulationSourceUsageChanged (int, bool, bool) override { ++rowNotices; }
    void matrixReloaded (bool) override {}
    void matrixRowUpdated (calvet::ModulationMatrixState::Row*) override { ++rowNotices; }

    calvet::PluginState& state;
    int rowNotices = 0, parameterWrites = 0;
};

struct RowValues
{
    bool enabled; juce::String source, destination; int sourceIndex, destinationIndex; float amount;
    bool operator== (const RowValues& o) const
    {
        return enabled == o.enabled && source == o.source && destination == o.destination
            && sourceIndex == o.sourceIndex && destinationIndex == o.destinationIndex && amount == o.amount;
    }
};

RowValues valuesOf (const calvet::ModulationMatrixState::Row& r)
{
    return { r.isEnabled(), r.sourceName, r.destinationName, r.sourceIndex, r.destinationIndex, r.getAmount() };
}
} // namespace

TEST (ModulationPages, EveryRowIsRoutedEnabledAndWeightedFromItsPage)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto& matrix = *state.getModulationMatrixState();
    pagerows::Pages pages (state);
    const auto rows = pages.rows();
    ASSERT_EQ ((int) rows.size(), 80);

    // The matrix page routes whatever its source button names: give its rows "LFO 3".
    {
        menuwalk::ScopedChoice source ({ "LFO 3" });
        for (auto& button : pages.matrix.sourceButtons)
            pages.matrix.buttonClicked (&button);
    }

    for (int r = 0; r < 80; ++r)
    {
        const auto& c = rows[(size_t) r];
        SCOPED_TRACE (c.page + " row " + juce::String (r));
        EXPECT_EQ ((int) c.destination->getProperties()["Row"], r);
        const int source = c.expectedSource >= 0 ? c.expectedSource : 8;

        {
            menuwalk::ScopedChoice choice ({ "Filter 1", "Filter 1 Cutoff" });
            c.click (c.destination);
            ASSERT_EQ (choice.shown, 1);
            EXPECT_EQ (choice.lastTarget, c.destination);
        }
        auto& row = *matrix.getRow (r);
        EXPECT_EQ (row.destinationIndex, 23);
        EXPECT_EQ (row.destinationName, "Filter 1 Cutoff");
        EXPECT_EQ (row.sourceIndex, source);
        EXPECT_EQ (row.sourceName, matrix.getSourceNames()[source]);
        EXPECT_TRUE (row.isEnabled());
        EXPECT_EQ (c.destination->getButtonText(), "Filter 1 Cutoff");

        // The next menu ticks the row's destination; a dismissed menu changes nothing.
        {
            menuwalk::ScopedChoice dismiss ({});
            const auto before = valuesOf (row);
            c.click (c.destination);
            const auto ticks = menuwalk::ticked (dismiss.lastItems);
            ASSERT_EQ (ticks.size(), 1u);
            EXPECT_EQ (ticks[0].itemId, 24);
            EXPECT_TRUE (valuesOf (row) == before);
            EXPECT_EQ (c.destination->getButtonText(), "Filter 1 Cutoff");
        }

        if (c.amount != nullptr)
        {
            // The knob writes the row at once and its bound parameter "r<row+1>Am".
            c.amount->setValue (-0.5, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (row.getAmount(), -0.5f);
            EXPECT_FLOAT_EQ (state.getParameter (pagerows::amountId (r))->getRealValue(), -0.5f);
            for (int other : { r - 1, r + 1 })
            {
                if (other >= 0 && other < 48)
                {
                    EXPECT_FLOAT_EQ (matrix.getRow (other)->getAmount(), other < r ? -0.5f : 1.0f) << other;
                }
            }

            // Off keeps the route; on restores it.
            c.onOff->setToggleState (false, juce::dontSendNotification);
            c.click (c.onOff);
            EXPECT_FALSE (row.isEnabled());
            EXPECT_EQ (row.destinationIndex, 23);
            EXPECT_FLOAT_EQ (row.getAmount(), -0.5f);
            c.onOff->setToggleState (true, juce::dontSendNotification);
            c.click (c.onOff);
            EXPECT_TRUE (row.isEnabled());
        }
    }

    // "---" switches a row off and clears its indices; the refresh shows it.
    for (int r : { 6, 15, 25, 34, 40, 62 })
    {
        const auto& c = rows[(size_t) r];
        menuwalk::ScopedChoice none ({ "---" });
        c.click (c.destination);
        const auto& row = *matrix.getRow (r);
        EXPECT_FALSE (row.isEnabled()) << r;
        EXPECT_EQ (row.destinationIndex, 0) << r;
        EXPECT_EQ (row.sourceIndex, 0) << r;
        pages.refreshAll();
        EXPECT_EQ (c.destination->getButtonText(), "---") << r;
        if (c.onOff != nullptr)
        {
            EXPECT_FALSE (c.onOff->getToggleState()) << r;
        }
    }
}

TEST (ModulationPages, ARefreshAfterAStateLoadShowsTheRowsAndWritesNothingBack)
{
    // A state whose 80 rows all differ from the defaults.
    juce::MemoryBlock blob;
    {
        VardexAudioProcessor source;
        auto& m = *source.getPluginState().getModulationMatrixState();
        for (int r = 0; r < 80; ++r)
        {
            const int src = 1 + r % 20, dst = 1 + (r * 7) % 125;
            m.setRow (r, src, dst, m.getSourceNames()[src], m.getDestinationNames()[dst]);
            if (r % 3 == 0)
                m.setRowEnabled (r, false);
            if (r < 48)
                source.getPluginState().getParameter (pagerows::amountId (r))->setValue (0.3f);
            m.getRow (r)->setAmount (r < 48 ? source.getPluginState().getParameter (pagerows::amountId (r))->getRealValue()
                                            : 0.25f);
        }
        source.getStateInformation (blob);
    }

    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto& matrix = *state.getModulationMatrixState();
    pagerows::Pages pages (state);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    std::vector<RowValues> loaded;
    for (int r = 0; r < 80; ++r)
        loaded.push_back (valuesOf (*matrix.getRow (r)));
    juce::Array<float> parameters;
    for (int r = 0; r < 48; ++r)
        parameters.add (state.getParameter (pagerows::amountId (r))->getValue());

    Spy spy (state);
    pages.refreshAll();
    pages.refreshAll();
    EXPECT_EQ (spy.rowNotices, 0);
    EXPECT_EQ (spy.parameterWrites, 0);
    for (int r = 0; r < 80; ++r)
        EXPECT_TRUE (valuesOf (*matrix.getRow (r)) == loaded[(size_t) r]) << r;
    for (int r = 0; r < 48; ++r)
        EXPECT_EQ (state.getParameter (pagerows::amountId (r))->getValue(), parameters[r]) << r;

    // ...and every page shows what was loaded.
    const auto rows = pages.rows();
    for (int r = 0; r < 80; ++r)
    {
        const auto& c = rows[(size_t) r];
        const auto& row = *matrix.getRow (r);
        EXPECT_EQ (c.destination->getButtonText(), row.destinationName) << r;
        if (c.amount != nullptr)
        {
            // A knob with steps shows the nearest step of the row's amount.
            EXPECT_NEAR (c.amount->getValue(), row.getAmount(), c.amount->getInterval() / 2 + 1.0e-6) << r;
            EXPECT_EQ (c.onOff->getToggleState(), row.isEnabled()) << r;
        }
    }
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (pages.matrix.sourceButtons[(size_t) k].getButtonText(), matrix.getRow (36 + k)->sourceName) << k;
}

TEST (ModulationPages, MatrixSourceButtonsAndUnknownSources)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto& matrix = *state.getModulationMatrixState();
    pagerows::Pages pages (state);

    auto& sourceButton = pages.matrix.sourceButtons[2];
    {
        menuwalk::ScopedChoice choose ({ "Macro 2" });
        pages.matrix.buttonClicked (&sourceButton);
        EXPECT_EQ (choose.lastItemToShow, 1);   // "---" is the row's source and kept in view
    }
    EXPECT_EQ (matrix.getRow (38)->sourceIndex, 19);
    EXPECT_EQ (sourceButton.getButtonText(), "Macro 2");

    // A dismissed source menu sets the same source again, and the state tells its listeners again.
    Spy spy (state);
    {
        menuwalk::ScopedChoice dismiss ({});
        pages.matrix.buttonClicked (&sourceButton);
    }
    EXPECT_EQ (matrix.getRow (38)->sourceName, "Macro 2");
    EXPECT_GT (spy.rowNotices, 0);

    // The row routes from the source the matrix holds, whatever its button still shows (a
    // restore reaches the buttons only afterwards).
    sourceButton.setButtonText ("Old Source");
    EXPECT_EQ (pages.matrix.currentSourceIndex (38), 19);

    // A source name the list does not hold (as a damaged state may bring) routes from "---",
    // never from index -1.
    matrix.getRow (38)->sourceName = "Old Source";
    EXPECT_EQ (pages.matrix.currentSourceIndex (38), 0);
    EXPECT_EQ (pages.matrix.currentSourceIndex (12), 0);
    {
        menuwalk::ScopedChoice choose ({ "Sub Oscillator", "Sub Level" });
        pages.matrix.buttonClicked (&pages.matrix.rows[2].destination);
    }
    EXPECT_EQ (matrix.getRow (38)->sourceName, "---");
    EXPECT_TRUE (juce::isPositiveAndBelow (matrix.getRow (38)->sourceIndex, matrix.getSourceNames().size()));
    EXPECT_EQ (XpressComponent::sourceIndexOf ("zz"), 0);
    EXPECT_EQ (XpressComponent::sourceIndexOf ("e4"), 13);
}

TEST (ModulationPages, AMenuAnsweredAfterItsPageIsGoneChangesNothing)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    auto& matrix = *state.getModulationMatrixState();

    // A runner that keeps the callback, as the real asynchronous menu does until the user picks.
    struct Deferred : calvet::MenuRunner
    {
        void run (const juce::PopupMenu& m, const juce::PopupMenu::Options&, Callback cb) override
        {
            menu = m;
            pending = std::move (cb);
        }
        juce::PopupMenu menu;
        Callback pending;
    } deferred;
    calvet::MenuRunner::ScopedOverride install (deferred);

    auto page = std::make_unique<EnvComponent>();
    page->attach (&state);
    page->buttonClicked (&page->rows[3].destination);
    ASSERT_TRUE (deferred.pending != nullptr);
    const int choice = menuwalk::idOf (deferred.menu, { "Filter 1", "Filter 1 Cutoff" });
    page.reset();
    deferred.pending (choice);
    EXPECT_EQ (matrix.getRow (3)->destinationIndex, 0);
}

TEST (ModulationPages, EnvelopeSlidersMoveTheirParameterAndNoRow)
{
    VardexAudioProcessor processor;
    auto& state = processor.getPluginState();
    pagerows::Pages pages (state);
    state.attachSlider ("e2De", &pages.env.envelopeSliders[3]);
    Spy spy (state);
    auto& slider = pages.env.envelopeSliders[3];
    const float before = state.getParameter ("e2De")->getRealValue();
    const double target = slider.getValue() == slider.getMaximum() ? slider.getMinimum() : slider.getMaximum();
    slider.setValue (target, juce::sendNotificationSync);
    EXPECT_NE (state.getParameter ("e2De")->getRealValue(), before);
    EXPECT_FLOAT_EQ (state.getParameter ("e2De")->getRealValue(), (float) target);
    EXPECT_EQ (spy.rowNotices, 0);
}

} // namespace ModulationPagesTests
