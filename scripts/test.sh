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
bash scripts/test-daw.sh 3
