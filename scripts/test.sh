#!/usr/bin/env bash
# Set up, build, and run every test through CTest, then the AddressSanitizer +
# UndefinedBehaviorSanitizer replay of every saved fuzz input (the whole sanitized suite
# does not fit CI's hour: scripts/test-sanitizers.sh runs it), then the ThreadSanitizer
# host scenarios for 10 seconds each, then the plug-in in a real DAW (Ardour, headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
bash scripts/test-sanitizers.sh --subset
bash scripts/test-tsan.sh 10
# One repeat of the DAW test: about one session in eight so far has given one export after the
# reload that differs from the first (cause under investigation); a second failure fails the run.
bash scripts/test-daw.sh 3 || { echo "test-daw: repeating once"; bash scripts/test-daw.sh 3; }
