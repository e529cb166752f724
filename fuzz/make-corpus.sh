#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the seed corpora in fuzz/corpus/<target>/: small real files made by lame and twolame
# and tagged by id3v2, eyeD3 and mutagen, each set minimised by its target (only the files that
# add coverage are kept, under names that are hashes of their bytes). Needs the fuzz build that
# scripts/fuzz makes (MIRELVO_FUZZ_BUILD_DIR, default build-fuzz/).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps" "$top/scripts/debian-packages" "$top/scripts/debian-packages-fuzz"
build=${MIRELVO_FUZZ_BUILD_DIR:-$top/build-fuzz}
CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRELVO_BUILD_FUZZERS=ON -DMIRELVO_SANITIZE=ON -DMIRELVO_BUILD_TESTS=OFF \
  -DMIRELVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw=$work/raw
mkdir -p "$raw"
export LC_ALL=C.UTF-8

# A second or two of two tones at the lowest rates, so that every file stays below 8 KiB (the
# longest input scripts/fuzz gives the targets).
/usr/bin/python3 - "$work" <<'EOF'
import math, struct, sys
for rate in (8000, 16000):
    with open(f"{sys.argv[1]}/tone{rate}.raw", "wb") as f:
        for i in range(int(rate * 1.5)):
            t = i / rate
            f.write(struct.pack("<h", int(9000 * math.sin(2 * math.pi * 440 * t)
                                          + 4000 * math.sin(2 * math.pi * 1250 * t))))
EOF
lame_mono=(lame --quiet -r --bitwidth 16 --little-endian -m m)
"${lame_mono[@]}" -s 8 -b 8 "$work/tone8000.raw" "$work/cbr.mp3" 2>/dev/null
"${lame_mono[@]}" -s 8 -V 9 "$work/tone8000.raw" "$work/vbr.mp3" 2>/dev/null
"${lame_mono[@]}" -s 16 -b 16 "$work/tone16000.raw" "$work/mpeg2.mp3" 2>/dev/null
twolame --quiet -r -s 16000 -N 1 -b 8 "$work/tone16000.raw" "$work/layer2.mp2"

mutagen='
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TCON, TRCK, TDRC, COMM, WXXX, APIC
version, encoding, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
tag = ID3()
for frame in (TIT2(encoding=encoding, text="Título"), TPE1(encoding=encoding, text="Artist"),
              TALB(encoding=encoding, text="Album"), TCON(encoding=encoding, text="(17)Rock"),
              TRCK(encoding=encoding, text="5/12"), TDRC(encoding=encoding, text="2004-05-06"),
              COMM(encoding=encoding, lang="eng", desc="d", text="hello"),
              WXXX(encoding=encoding, desc="site", url="http://example.invalid/"),
              APIC(encoding=encoding, mime="image/png", type=3, desc="c", data=b"\x89PNG" * 64)):
    tag.add(frame)
tag.save(path, v2_version=version)'

n=0
for audio in cbr.mp3 vbr.mp3 mpeg2.mp3 layer2.mp2; do
  for tagging in none id3v2 id3v1 eyed3-v24 eyed3-v23-utf16 mutagen-v23-latin1 mutagen-v24-utf16; do
    n=$((n + 1))
    out=$raw/$n.mp3
    cp "$work/$audio" "$out"
    case $tagging in
    none) ;;
    id3v2) id3v2 -t Title -a Artist -A Album -g 17 -T 3/9 -c Comment "$out" >/dev/null ;;
    id3v1) id3v2 -1 -t Title -a Artist -g 79 -T 7 "$out" >/dev/null ;;
    eyed3-v24) eyeD3 --no-config -Q -t Título -a Ärtist -G Jazz "$out" >/dev/null ;;
    eyed3-v23-utf16) eyeD3 --no-config -Q --to-v2.3 --encoding utf16 -t Title -a Artist \
      -c 'A comment' "$out" >/dev/null ;;
    mutagen-v23-latin1) /usr/bin/python3 -c "$mutagen" 3 0 "$out" ;;
    mutagen-v24-utf16) /usr/bin/python3 -c "$mutagen" 4 1 "$out" ;;
    esac
  done
done

for target in tag_readers_fuzz mpegaudio_fuzz lookup_fuzz; do
  [[ -x $build/bin/$target ]] || continue
  corpus=$top/fuzz/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  TMPDIR=$work "$build/bin/$target" -merge=1 -max_len=8192 "$corpus" "$raw" 2>&1 | tail -n 1
  echo "$target: $(ls "$corpus" | wc -l) files, $(du -sh "$corpus" | cut -f1)"
done
