#!/usr/bin/env bash
# File to file Base64 of 1 GB each way, timed against cp of the same file and GNU base64 in the
# same run: bench/file_convert (ui/FileConversion.h, the window's own file commands: the codec's
# file road, the writes behind, the atomic save and its sync) on the codec path
# QUORVANE_CODEC_PATH names, or the fastest. Each figure is the best of a few rounds, after one
# untimed round, with the command's page faults beside it; the files live in a directory of
# their own under /tmp, removed at the end whatever happens. Pin it to two cores of its own
# (taskset -c 6,7 scripts/bench_files.sh): the conversion writes on a thread of its own.
#   scripts/bench_files.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3}
convert="$build/bench/file_convert"
[ -x "$convert" ] || { echo "no $convert: build the benchmarks first" >&2; exit 1; }

size_mb=1024
# The source, its Base64 text twice (ours and GNU's) and a decoded copy, with room to spare.
need_kb=$((size_mb * 1024 * 4))
free_kb=$(df -Pk /tmp | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "need $((need_kb / 1024)) MB free in /tmp, have $((free_kb / 1024)) MB" >&2
  exit 1
fi
work=$(mktemp -d /tmp/bench_files.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The conversion's runner lives in an offscreen window, which wants a runtime folder.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
head -c $((size_mb << 20)) /dev/urandom >"$work/file"
"$convert" encode "$work/file" "$work/file.b64"
base64 "$work/file" >"$work/file.gnu.b64"

# The best wall time of `rounds` runs of a command whose output is $target, after one untimed
# run, as "seconds minor-faults". Each run starts just after the last one's output is synced and
# removed, so that every command finds the page cache in the same state and takes back the memory
# that output held.
best_of() {
  local target=$1 best="" faults="" took
  shift
  for round in $(seq 0 "$rounds"); do
    sync
    rm -f "$target"
    read -r took minor < <(/usr/bin/time -f '%e %R' "$@" 2>&1 >/dev/null | tail -n 1)
    [ "$round" -eq 0 ] && continue
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best=$took
      faults=$minor
    fi
  done
  rm -f "$target"
  echo "$best $faults"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

read -r cp_file cp_file_faults < <(best_of "$work/copy" cp "$work/file" "$work/copy")
read -r encode encode_faults < <(best_of "$work/out.b64" "$convert" encode "$work/file" "$work/out.b64")
read -r gnu_encode gnu_encode_faults < <(best_of "$work/out.gnu.b64" \
  sh -c "base64 '$work/file' >'$work/out.gnu.b64'")
read -r cp_text cp_text_faults < <(best_of "$work/copy" cp "$work/file.b64" "$work/copy")
read -r decode decode_faults < <(best_of "$work/out.bin" "$convert" decode "$work/file.b64" \
  "$work/out.bin")
read -r gnu_decode gnu_decode_faults < <(best_of "$work/out.gnu.bin" \
  sh -c "base64 -d '$work/file.gnu.b64' >'$work/out.gnu.bin'")

# Checks that the decodings give the file back.
"$convert" decode "$work/file.b64" "$work/out.bin"
cmp -s "$work/file" "$work/out.bin" || { echo "decoding did not give the file back" >&2; exit 1; }

echo "codec path: ${QUORVANE_CODEC_PATH:-fastest offered}; best of $rounds; seconds (minor page faults)"
printf '%-8s %16s %16s %16s %8s %9s\n' "" ours cp "GNU" "x cp" "GNU/ours"
row() {
  printf '%-8s %7.3f (%6s) %7.3f (%6s) %7.3f (%6s) %8s %9s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" \
    "$(ratio "$2" "$4")" "$(ratio "$6" "$2")"
}
row encode "$encode" "$encode_faults" "$cp_file" "$cp_file_faults" "$gnu_encode" "$gnu_encode_faults"
row decode "$decode" "$decode_faults" "$cp_text" "$cp_text_faults" "$gnu_decode" "$gnu_decode_faults"
