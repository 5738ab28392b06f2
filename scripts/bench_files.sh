#!/usr/bin/env bash
# File to file Base64 of 1 GB each way, timed against cp of the same file and GNU base64 in the
# same run: bench/file_convert (codec/base64_files.h, as the window converts files) on the codec
# path QUORVANE_CODEC_PATH names, or the fastest. Each figure is the best of a few rounds; the
# files live in a directory of their own under /tmp, removed at the end whatever happens.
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

head -c $((size_mb << 20)) /dev/urandom >"$work/file"
"$convert" encode "$work/file" "$work/file.b64"
base64 "$work/file" >"$work/file.gnu.b64"

# The best wall time of `rounds` runs of a command whose output is $target; the output is removed
# before each run, so that no run writes over the last one's file.
best_of() {
  local target=$1 best="" start end took
  shift
  for _ in $(seq "$rounds"); do
    rm -f "$target"
    sync
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  rm -f "$target"
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cp_file=$(best_of "$work/copy" cp "$work/file" "$work/copy")
encode=$(best_of "$work/out.b64" "$convert" encode "$work/file" "$work/out.b64")
gnu_encode=$(best_of "$work/out.gnu.b64" sh -c "base64 '$work/file' >'$work/out.gnu.b64'")
cp_text=$(best_of "$work/copy" cp "$work/file.b64" "$work/copy")
decode=$(best_of "$work/out.bin" "$convert" decode "$work/file.b64" "$work/out.bin")
gnu_decode=$(best_of "$work/out.gnu.bin" sh -c "base64 -d '$work/file.gnu.b64' >'$work/out.gnu.bin'")

# Checks that the decodings give the file back.
"$convert" decode "$work/file.b64" "$work/out.bin"
cmp -s "$work/file" "$work/out.bin" || { echo "decoding did not give the file back" >&2; exit 1; }

echo "codec path: ${QUORVANE_CODEC_PATH:-fastest offered}; best of $rounds; seconds"
printf '%-8s %8s %8s %8s %10s %10s\n' "" ours cp "GNU" "x cp" "GNU/ours"
printf '%-8s %8.3f %8.3f %8.3f %10s %10s\n' encode "$encode" "$cp_file" "$gnu_encode" \
  "$(ratio "$encode" "$cp_file")" "$(ratio "$gnu_encode" "$encode")"
printf '%-8s %8.3f %8.3f %8.3f %10s %10s\n' decode "$decode" "$cp_text" "$gnu_decode" \
  "$(ratio "$decode" "$cp_text")" "$(ratio "$gnu_decode" "$decode")"
