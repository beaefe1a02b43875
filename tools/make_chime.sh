#!/usr/bin/env bash
# Composes the shutdown chime "CHIMES": three bell strokes falling a major triad, 16-bit mono
# PCM at 22050 Hz, 0.97 s. The output is committed; run again only to change the sound.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/resources/agent/sound/chimes.wav}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One stroke: a fundamental with a softer octave and twelfth, struck and decaying.
stroke() { # name frequency start
  sox -n -r 22050 -c 1 -b 16 "$tmp/$1.wav" synth 0.97 sine "$2" sine "$(awk "BEGIN{print $2*2}")" \
    sine "$(awk "BEGIN{print $2*3}")" remix 1v0.6,2v0.25,3v0.1 fade p 0.004 0.97 0.6 \
    pad "$3" trim 0 0.97
}
stroke high 1318.51 0
stroke mid 1046.50 0.28
stroke low 783.99 0.56
sox -m "$tmp/high.wav" "$tmp/mid.wav" "$tmp/low.wav" -r 22050 -c 1 -b 16 -e signed-integer \
  "$out" gain -n -3
soxi "$out"
