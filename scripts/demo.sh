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
echo "Rendered the demo phrase through build/Vardex_artefacts/Release/VST3/Vardex.vst3:"
# One file per preset, a few categories apart.
for preset in "PAD/Slow Drift Pad" "LEAD/Formant Scream Lead" "KEYS/Tine Keys" "BASS/Round Sub Bass" \
              "FX/Dub Echo Chords"; do
    file="$content_folder/Expansions/Factory/Presets/$preset.vardexPreset"
    name=$(echo "${preset#*/}" | tr ' ' '-')
    "$render" --preset "$file" --midi out/demo.mid --seconds 9 --out "out/demo-$name.wav" --json > "out/demo-$name.json"
    echo "  ${preset%%/*} ${preset#*/}: $(pwd)/out/demo-$name.wav"
    echo "    levels: $(tr -d '\n' < "out/demo-$name.json")"
done
