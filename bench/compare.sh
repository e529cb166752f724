#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times renaming passes over folders of tagged MP3s, side by side on this machine:
# mirelvo-cli convert, the limit program (list, open, read 3.5 KiB, close, rename: no parsing),
# kid3-cli, exiftool and a mutagen script. Prints files per second, the ratio of each tool's
# time to the limit's, peak resident memory, and system calls per file for mirelvo-cli and the
# limit.
#
#   bench/compare.sh [--rounds R] [--timeout SECONDS] [--only TOOLS] [COUNT...]
#
# COUNT: folder sizes (default 1000 10000; add 100000 for the large run). Each tool runs R times
# (default 3) per size, in interleaved rounds, each time on a fresh copy of the folder, with a
# warm page cache; the median counts. A tool still running after the timeout (default 600 s)
# counts as failed. TOOLS: a comma-separated subset of mirelvo,limit,kid3,exiftool,mutagen.
# MIRELVO_BUILD_DIR chooses the build folder (default build/); MIRELVO_BENCH_DIR the work
# folder (default a new temporary folder, removed at the end).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=3
timeout_s=600
only="mirelvo,limit,kid3,exiftool,mutagen"
counts=()
while (($#)); do
  case "$1" in
  --rounds) rounds=$2; shift 2 ;;
  --timeout) timeout_s=$2; shift 2 ;;
  --only) only=$2; shift 2 ;;
  -h | --help) sed -n '3,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) counts+=("$1"); shift ;;
  esac
done
((${#counts[@]})) || counts=(1000 10000)

"$top/scripts/install-deps" "$top/scripts/debian-packages" "$top/scripts/debian-packages-bench"
build=$(realpath -m "${MIRELVO_BUILD_DIR:-$top/build}")
cmake -S "$top" -B "$build" -G Ninja -DMIRELVO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target mirelvo-cli mirelvo_limit >/dev/null
cli=$build/bin/mirelvo-cli
limit=$build/bin/mirelvo_limit

if [[ -n ${MIRELVO_BENCH_DIR:-} ]]; then
  work=$MIRELVO_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/mirelvo-compare-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
fi
work=$(realpath "$work")
# The tools run from inside the work folder: whatever a tool makes of a hostile name stays there.
cd "$work"

# ---- Templates: real MP3s from lame, tagged once each by the taggers -------------------------
# Titles and artists carry a marker that corpus.py replaces with each file's number. The mix:
# ID3v2.3 with ID3v1 (id3v2), ID3v2.4 (mutagen), ID3v1 only (id3v2), no tag, ID3v2.3 in UTF-16
# (eyeD3), ID3v2.4 in UTF-8 (eyeD3: texts that the readers do not decode, so the file stays),
# hostile texts (characters that names cannot hold, control characters, a genre of dots), and
# CBR and VBR streams. About three files in four get a new name.
make_templates() {
  local t=$work/templates m='@@@@@@@@'
  mkdir -p "$t"
  /usr/bin/python3 "$top/bench/corpus.py" signal "$work/signal.raw" 2
  local lame=(lame --quiet -r -s 44.1 --bitwidth 16 --little-endian)
  "${lame[@]}" -b 128 "$work/signal.raw" "$work/cbr.mp3" 2>/dev/null
  "${lame[@]}" -V 2 "$work/signal.raw" "$work/vbr.mp3" 2>/dev/null
  local mutagen='
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TCON
version, encoding, title, artist, genre, path = sys.argv[1:]
tag = ID3()
tag.add(TIT2(encoding=int(encoding), text=title))
tag.add(TPE1(encoding=int(encoding), text=artist))
tag.add(TCON(encoding=int(encoding), text=genre))
tag.save(path, v2_version=int(version), v1=0)'
  export LC_ALL=C.UTF-8
  cp "$work/cbr.mp3" "$t/0-v23-v1-cbr.mp3"
  id3v2 -t "Title $m" -a "Artist $m" -g 17 "$t/0-v23-v1-cbr.mp3" >/dev/null
  cp "$work/vbr.mp3" "$t/1-v24-vbr.mp3"
  /usr/bin/python3 -c "$mutagen" 4 0 "Title $m" "Artist $m" "Jazz" "$t/1-v24-vbr.mp3"
  cp "$work/cbr.mp3" "$t/2-v1-only-cbr.mp3"
  id3v2 -1 -t "Title $m" -a "Artist $m" -g 9 "$t/2-v1-only-cbr.mp3" >/dev/null
  cp "$work/vbr.mp3" "$t/3-untagged-vbr.mp3"
  cp "$work/cbr.mp3" "$t/4-v23-utf16-cbr.mp3"
  eyeD3 --no-config -Q --to-v2.3 --encoding utf16 -t "Título $m" -a "Ärtist $m" -G Fado \
    "$t/4-v23-utf16-cbr.mp3" >/dev/null
  cp "$work/vbr.mp3" "$t/5-v24-utf8-vbr.mp3"
  eyeD3 --no-config -Q -t "Title $m" -a "Artist $m" "$t/5-v24-utf8-vbr.mp3" >/dev/null
  cp "$work/cbr.mp3" "$t/6-hostile-cbr.mp3"
  /usr/bin/python3 -c "$mutagen" 3 0 $'Ti/tle:*?"<>|\x01\x1b[31m '"$m" "Artist $m ..\\" ".." \
    "$t/6-hostile-cbr.mp3"
  cp "$work/vbr.mp3" "$t/7-v23-v1-vbr.mp3"
  id3v2 -t "Title $m" -a "Artist $m" -g 79 "$t/7-v23-v1-vbr.mp3" >/dev/null
}

# ---- The tools: each renames the files of the folder it is given -----------------------------
have_mirelvo() { [[ -x $cli ]] && "$cli" convert --help >/dev/null 2>&1; }
# Sets cmd to the command line that renames the files of FOLDER with TOOL.
command_for() { # TOOL FOLDER
  case "$1" in
  mirelvo) cmd=("$cli" convert "$2") ;;
  limit) cmd=("$limit" "$2") ;;
  kid3) cmd=(env QT_QPA_PLATFORM=offscreen kid3-cli -c 'select all'
    -c "fromtag '%{artist} - %{title}' 2" -c save "$2") ;;
  # exiftool takes "/" and "\" in a new name for folders: blank them and the other characters
  # that names cannot hold, as the others do, and keep the name in the file's folder (%d).
  exiftool) cmd=(exiftool -q -q -ext mp3
    '-FileName<%d${Artist;s/[\\\/:*?"<>|]/ /g} - ${Title;s/[\\\/:*?"<>|]/ /g}.%e' "$2") ;;
  mutagen) cmd=(/usr/bin/python3 "$top/bench/mutagen_rename.py" "$2") ;;
  esac
}

tools=()
for tool in mirelvo limit kid3 exiftool mutagen; do
  [[ ",$only," == *",$tool,"* ]] || continue
  if [[ $tool == mirelvo ]] && ! have_mirelvo; then
    echo "note: $cli has no convert command yet; mirelvo-cli is left out" >&2
    continue
  fi
  tools+=("$tool")
done

# A fresh copy of the corpus. Tools that only read and rename get hard links (the same bytes,
# already in the page cache); kid3-cli may write tags on saving, so it gets real copies.
fresh_copy() { # TOOL N DEST
  rm -rf "$3"
  if [[ $1 == kid3 ]]; then
    cp -r "$work/corpus-$2" "$3"
  else
    cp -rl "$work/corpus-$2" "$3"
  fi
  sync -f "$3" 2>/dev/null || true
}

# Times one run: prints "SECONDS PEAK_KIB STATUS RENAMED".
time_run() { # TOOL FOLDER
  local start end status=0 rss renamed cmd
  command_for "$1" "$2"
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" timeout "$timeout_s" "${cmd[@]}" >/dev/null 2>&1 ||
    status=$?
  end=$(date +%s%N)
  rss=$(tail -n 1 "$work/rss")
  renamed=$(find "$2" -maxdepth 1 -type f -name '* - *' | wc -l)
  echo "$(((end - start) / 1000))e-6 $rss $status $renamed"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

syscalls_per_file() { # TOOL N
  local folder=$work/strace cmd
  fresh_copy "$1" "$2" "$folder"
  command_for "$1" "$folder"
  strace -f -c -o "$work/strace.txt" "${cmd[@]}" >/dev/null 2>&1 || true
  awk -v n="$2" '$NF == "total" { printf "%.1f", $4 / n }' "$work/strace.txt"
}

echo "== making templates"
make_templates

printf '\nMachine: %s, %s cores, %s GiB, Linux %s, %s\n' \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)" "$(nproc)" \
  "$(awk '/MemTotal/ { printf "%d", $2 / 1048576 + 0.5 }' /proc/meminfo)" "$(uname -r)" \
  "$(df -T "$work" | awk 'NR == 2 { print $2 }') file system, warm page cache"
printf 'Rounds: %s, interleaved, fresh copy each; median wall time of the whole command.\n' "$rounds"

for n in "${counts[@]}"; do
  echo
  echo "== $n files"
  rm -rf "$work/corpus-$n"
  /usr/bin/python3 "$top/bench/corpus.py" fill "$work/templates" "$work/corpus-$n" "$n"
  declare -A times=() peak=() failed=() renamed=()
  for ((round = 1; round <= rounds; round++)); do
    # The order turns with each round, so that no tool always runs first.
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[(k + round) % ${#tools[@]}]}
      fresh_copy "$tool" "$n" "$work/run"
      read -r seconds rss status count < <(time_run "$tool" "$work/run")
      times[$tool]+="$seconds "
      ((rss > ${peak[$tool]:-0})) && peak[$tool]=$rss
      if [[ $status == 124 ]]; then
        failed[$tool]="timed out"
      elif [[ $status != 0 ]]; then
        failed[$tool]="exit status $status"
      fi
      renamed[$tool]=$count
    done
  done
  limit_median=
  if [[ -n ${times[limit]:-} ]]; then
    limit_median=$(tr ' ' '\n' <<<"${times[limit]}" | grep . | median)
  fi
  printf '%-10s %10s %10s %12s %9s %14s %s\n' tool files/s "x limit" "peak RSS MB" renamed \
    "syscalls/file" note
  for tool in "${tools[@]}"; do
    m=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
    rate=$(awk -v n="$n" -v t="$m" 'BEGIN { printf "%.0f", n / t }')
    ratio=-
    [[ -n $limit_median ]] && ratio=$(awk -v a="$m" -v b="$limit_median" 'BEGIN { printf "%.2f", a / b }')
    calls=-
    [[ $tool == mirelvo || $tool == limit ]] && calls=$(syscalls_per_file "$tool" "$n")
    printf '%-10s %10s %10s %12.1f %9s %14s %s\n' "$tool" "$rate" "$ratio" \
      "$(awk -v k="${peak[$tool]}" 'BEGIN { print k / 1024 }')" "${renamed[$tool]}" "$calls" \
      "${failed[$tool]:-}"
  done
  unset times peak failed renamed
  rm -rf "$work/run" "$work/strace" "$work/corpus-$n"
done
