// The wavetable editor, opened over the main screen as the oscillator's "Edit" opens it.
#include "tools/vardex-snapshot/SnapshotPages.h"
#include "gui/frame/MainUI.h"
#include "gui/frame/VardexAudioProcessorEditor.h"

namespace
{
std::unique_ptr<juce::Component> openWavetableEditor (snapshot::PageContext& c, bool oscillatorB)
{
    if (auto* ui = dynamic_cast<MainUI*> (c.editor.getContent()))
        ui->editRequested (oscillatorB ? &ui->oscBWaveDisplay : &ui->oscAWaveDisplay);
    return nullptr;
}

snapshot::Registrar oscillatorA ("wavetable-editor", [] (snapshot::PageContext& c) { return openWavetableEditor (c, false); });
snapshot::Registrar oscillatorB ("wavetable-editor-b", [] (snapshot::PageContext& c) { return openWavetableEditor (c, true); });
} // namespace
