#!/usr/bin/env bash
# Runs a window test under its own weston, headless, as a Wayland client of it. Exits 77 (the
# test is skipped) only when weston can't be started here.
#   under_weston.sh TEST [ARGUMENTS...]
set -uo pipefail
command -v weston >/dev/null || { echo "weston is not installed"; exit 77; }

# A runtime folder and socket of its own, so that runs side by side don't meet.
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
socket=quorvane-test-$$
weston --no-config --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap stop_weston EXIT

for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:"
  cat "$runtime/weston.log"
  exit 77
fi

WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
status=$?
[ "$status" -eq 0 ] || { echo "weston's log:"; tail -n 20 "$runtime/weston.log"; }
exit "$status"
