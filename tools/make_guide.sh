#!/usr/bin/env bash
# Composes the "guide" click of the tab strip: a short woody tick, 16-bit stereo PCM at
# 44100 Hz, 2824 frames (11296 bytes of samples, 64 ms). The output is committed; run again only
# to change the sound.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/resources/config/guide.wav}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A struck tone with a faint overtone, dying away over 40 ms.
sox -r 44100 -c 2 -n -c 1 -b 16 "$tmp/tick.wav" synth 2824s sine 1760 sine 3520 \
  remix 1v0.7,2v0.2 fade p 0.002 0.04 0.038 pad 0 0.1 trim 0 2824s
sox "$tmp/tick.wav" -r 44100 -c 2 -b 16 -e signed-integer "$out" remix 1 1 gain -n -6
soxi "$out"
