#!/usr/bin/env bash
# The main job: set up, build, then play the demo phrase through the built VST3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

render=build/tools/vardex-render_artefacts/Release/vardex-render
content=build/tools/vardex-content
mkdir -p out

# The Factory sound pack (wavetables, LFO shapes, presets) goes into the content folder the
# plug-in reads; files already there are kept.
content_folder="$HOME/.config/CalvetVST/Vardex"
"$content" install "$content_folder"

"$content" demo-midi out/demo.mid >/dev/null
preset="$content_folder/Expansions/Factory/Presets/PAD/Wide Unison Pad.vardexPreset"
"$render" --preset "$preset" --midi out/demo.mid --seconds 9 --out out/demo.wav --json > out/demo.json
echo "Rendered the demo through build/Vardex_artefacts/Release/VST3/Vardex.vst3"
echo "  preset: $preset"
echo "  audio:  $(pwd)/out/demo.wav"
echo "  levels: $(cat out/demo.json)"
