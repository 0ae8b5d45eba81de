#!/usr/bin/env bash
# The main job: set up, build, then play the demo phrase through the built VST3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

render=build/tools/vardex-render_artefacts/Release/vardex-render
content=build/tools/vardex-content
mkdir -p out
"$content" demo-midi out/demo.mid >/dev/null
# The instrument's content (Factory wavetables and LFO shapes) in a home folder of the demo's own,
# so nothing is written into the user's real content folder.
demo_home="$(pwd)/out/home"
mkdir -p "$demo_home/.config/CalvetVST/Vardex"
touch "$demo_home/.config/CalvetVST/Vardex/Settings.txt"
HOME="$demo_home" "$content" factory-pack "$demo_home/.config/CalvetVST/Vardex" >/dev/null
HOME="$demo_home" "$content" factory-presets out/presets >/dev/null
preset="out/presets/PAD/Wide Unison Pad.vardexPreset"
HOME="$demo_home" "$render" --preset "$preset" --midi out/demo.mid --seconds 9 --out out/demo.wav --json > out/demo.json
echo "Rendered the demo through build/Vardex_artefacts/Release/VST3/Vardex.vst3"
echo "  preset: $(pwd)/$preset"
echo "  audio:  $(pwd)/out/demo.wav"
echo "  levels: $(cat out/demo.json)"
if grep -q '"peakLeft": 0.0,' out/demo.json && grep -q '"peakRight": 0.0,' out/demo.json; then
    echo "  (the demo is silent: this build's voices do not sound yet)"
fi
