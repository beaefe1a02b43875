#!/usr/bin/env bash
# Makes the spoken-time clips of the agent: short Mandarin words said by espeak-ng (voice
# cmn-latn-pinyin, read from pinyin with tone numbers; the voice "cmn" spells many characters
# as Latin letters), trimmed of their silence and levelled with sox, written to
# resources/voice/<name>.wav as mono 22050 Hz WAVE: 8-bit unsigned PCM, except pmwav in 4-bit
# IMA ADPCM; and pause.wav, the 100 ms of silence the agent plays between two clips. The files
# are committed, so building never needs these tools; rerun this script only to change the voice.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out_dir="$root/resources/voice"

for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null || {
    echo "missing $tool; try: apt-get install -y espeak-ng sox" >&2
    exit 1
  }
done

# Clip name and what it says. The names are the ones the announcement sequence plays.
clips=(
  "amwav|shang4 wu3"      # 上午
  "am0wav|zao3 shang4"    # 早上
  "pmwav|xia4 wu3"        # 下午
  "emwav|wan3 shang4"     # 晚上
  "0wav|ling2"
  "1wav|yi1"
  "2wav|er4"
  "3wav|san1"
  "4wav|si4"
  "5wav|wu3"
  "6wav|liu4"
  "7wav|qi1"
  "8wav|ba1"
  "9wav|jiu3"
  "10wav|shi2"
  "11wav|shi2 yi1"
  "12wav|shi2 er4"
  "20wav|er4 shi2"
  "30wav|san1 shi2"
  "40wav|si4 shi2"
  "50wav|wu3 shi2"
  "t2wav|liang3"          # 两, the hour two
  "POINTwav|dian3"        # 点
  "minwav|fen1"           # 分
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out_dir"

for entry in "${clips[@]}"; do
  name="${entry%%|*}"
  words="${entry#*|}"
  espeak-ng -v cmn-latn-pinyin -s 150 -w "$work/raw.wav" "$words"
  if [ "$name" = pmwav ]; then
    coding=(-e ima-adpcm -b 4)
  else
    coding=(-e unsigned-integer -b 8)
  fi
  # Silence cut from both ends (the pause between clips is the player's), a short fade
  # against clicks, -1 dBFS peak; -R fixes the dither so reruns give the same bytes.
  sox -q -R "$work/raw.wav" -r 22050 -c 1 "${coding[@]}" "$out_dir/$name.wav" \
    silence 1 0.005 0.5% reverse silence 1 0.005 0.5% fade t 0.02 reverse fade t 0.005 norm -1
done

sox -q -D -n -r 22050 -c 1 -e unsigned-integer -b 8 "$out_dir/pause.wav" trim 0 0.1

for entry in "${clips[@]}" "pause|"; do
  name="${entry%%|*}"
  printf '%-10s %s s\n' "$name" "$(soxi -D "$out_dir/$name.wav")"
done
