/*
 * Puts all modulation pages on one plug-in state and flattens their rows into a single list whose
 * index is the matrix row number. Constructing Pages does the binding; rows() then hands out
 * pointers and callbacks into that object, and refreshAll() runs the refresh of each page. The
 * numbering runs through the pages in a fixed order: envelopes 0 to 7, mod envelopes 8 to 19, LFOs
 * 20 to 35, matrix 36 to 47, expression 48 to 79. The offsets in the constructor and the order in
 * rows() must agree on it.
 */
#pragma once

// Every modulation page with its rows, bound the way the bottom tab set binds them, so one
// table of (page, row) cases drives all of them.
#include "gui/synth/EnvComponent.h"
#include "gui/synth/LFOComponent.h"
#include "gui/synth/ModEnvComponent.h"
#include "gui/synth/ModMatrixComponent.h"
#include "gui/synth/XpressComponent.h"
#include "core/PluginState.h"
#include "core/VardexAudioProcessor.h"
#include <functional>
#include <memory>

namespace pagerows
{
/** One matrix row as a page shows it. */
struct RowControls
{
    juce::String page;
    juce::Component* component = nullptr;
    juce::Button* destination = nullptr;
    juce::Slider* amount = nullptr;      // null on the expression page (amounts live in the rows)
    juce::Button* onOff = nullptr;       // null on the expression page
    // The source index the row should route from, or -1 where the page lets the user choose it.
    int expectedSource = 0;
    std::function<void (juce::Button*)> click;
    // Empty on the expression page, where calling it would throw std::bad_function_call.
    std::function<void (juce::Slider*)> moved;
};

// Row numbers start at 0 but the ids start at 1: row 0 is "r1Am" and row 47 is "r48Am".
inline juce::String amountId (int row) { return "r" + juce::String (row + 1) + "Am"; }

/** The pages of the bottom tab set, bound to one plug-in state. */
struct Pages
{
    // The state is held by reference, so the plug-in must outlive this object.
    explicit Pages (calvet::PluginState& s) : state (s)
    {
        // The bottom tab set's binding, in its order.
        for (int k = 0; k < 8; ++k)
            state.attachSlider (amountId (k), &env.rows[(size_t) k].amount);
        env.firstRow = 0;
        env.attach (&state);
        for (int p = 0; p < 3; ++p)
        {
            auto& page = modEnv[(size_t) p];
            // For example, the third knob of the second page (p = 1, k = 2) belongs to row 8 + 4 +
            // 2 = 14.
            for (int k = 0; k < 4; ++k)
                state.attachSlider (amountId (8 + 4 * p + k), &page.rows[(size_t) k].amount);
            page.firstRow = 8 + 4 * p;
            // The offset is one less than the source rows() expects: page 1 has offset 3 and
            // routes from source 4.
            page.sourceOffset = 2 + p;
            page.attach (&state);
        }
        // Each LFO page takes 8 rows. Side a routes from the offset plus 1 and side b from the
        // offset plus 2, so the second page covers sources 8 and 9.
        lfo[0].firstRow = 20; lfo[0].sourceOffset = 5;
        lfo[1].firstRow = 28; lfo[1].sourceOffset = 7;
        lfo[1].setSecondPairTitles();
        for (int p = 0; p < 2; ++p)
        {
            lfo[(size_t) p].attach (&state);
            lfo[(size_t) p].a.display.setWavetable (state.getWavetable ("l" + juce::String (2 * p + 1) + "Wa"));
            lfo[(size_t) p].b.display.setWavetable (state.getWavetable ("l" + juce::String (2 * p + 2) + "Wa"));
            // k runs on across both sides, so side b continues the numbering where side a stops.
            int k = 0;
            for (auto* side : { &lfo[(size_t) p].a, &lfo[(size_t) p].b })
                for (auto& row : side->rows)
                    state.attachSlider (amountId (20 + 8 * p + k++), &row.amount);
        }
        xpress.attach (&state);
        matrix.attach (&state);
    }

    // The entries point into this object and must not be used after it is gone.
    std::vector<RowControls> rows()
    {
        std::vector<RowControls> out;
        auto add = [&] (const juce::String& name, auto& page, ModulationRow& row, int source)
        {
            // The lambdas copy this pointer; capturing the page parameter by reference would leave
            // them dangling once add returns.
            auto* p = &page;
            out.push_back ({ name, p, &row.destination, &row.amount, &row.onOff, source,
                             [p] (juce::Button* b) { p->buttonClicked (b); },
                             [p] (juce::Slider* s) { p->sliderValueChanged (s); } });
        };
        for (int k = 0; k < 8; ++k)
            add ("ADSR 1 + 2", env, env.rows[(size_t) k], k < 4 ? 1 : 2);
        for (int p = 0; p < 3; ++p)
            for (auto& row : modEnv[(size_t) p].rows)
                add ("Mod Env " + juce::String (p + 1), modEnv[(size_t) p], row, 3 + p);
        for (int p = 0; p < 2; ++p)
        {
            // Side a before side b, the same order in which the constructor attached the sliders.
            for (auto& row : lfo[(size_t) p].a.rows)
                add (p == 0 ? "LFO 1 + 2" : "LFO 3 + 4", lfo[(size_t) p], row, 6 + 2 * p);
            for (auto& row : lfo[(size_t) p].b.rows)
                add (p == 0 ? "LFO 1 + 2" : "LFO 3 + 4", lfo[(size_t) p], row, 7 + 2 * p);
        }
        for (auto& row : matrix.rows)
            add ("Matrix", matrix, row, -1);   // the source is whatever the row's source button shows
        // Four buttons per column: column e = 3 holds rows 60 to 63 and routes from source 13.
        for (int e = 0; e < 8; ++e)
            for (auto& button : xpress.columns[(size_t) e].destinations)
            {
                auto* p = &xpress;
                out.push_back ({ "Xpress", p, &button, nullptr, nullptr, 10 + e,
                                 [p] (juce::Button* b) { p->buttonClicked (b); }, {} });
            }
        return out;
    }

    void refreshAll()
    {
        env.refresh();
        for (auto& page : modEnv) page.refresh();
        for (auto& page : lfo) page.refresh();
        xpress.refresh();
        matrix.refresh();
    }

    calvet::PluginState& state;
    EnvComponent env;
    std::array<ModEnvComponent, 3> modEnv;
    std::array<LFOComponent, 2> lfo;
    XpressComponent xpress;
    ModMatrixComponent matrix;
};
}
