#!/usr/bin/env bash
# Runs an AT-SPI client test against the program as a screen reader meets it: on its own Xvfb
# display, with a session bus and an accessibility bus (at-spi2-core's launcher and registry) of
# its own, Qt's bridge on without a screen reader running. Exits 77 (the test is skipped) only
# when a tool it needs is not installed.
#   under_atspi.sh CLIENT PROGRAM
set -uo pipefail
client=$1
program=$2
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
for tool in Xvfb dbus-daemon xdotool xclip "$launcher" "$python"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "gi's Atspi (python3-gi, gir1.2-atspi-2.0) is not installed"; exit 77; }

# A runtime folder of its own, for the buses' sockets, so that runs side by side don't meet.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
pids=()
stop_all() {
  local pid
  # The launcher first: it takes its accessibility bus and the registry down with it.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$runtime"
}
trap stop_all EXIT

# Waits up to 5 s for FILE to hold a line, while PID runs.
await_line() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" \
  >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
await_line "$runtime/display" "${pids[-1]}" ||
  { echo "Xvfb did not start:"; cat "$runtime/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$runtime/display")

dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$runtime/bus" \
  >"$runtime/dbus.log" 2>&1 &
pids+=($!)
await_line "$runtime/bus" "${pids[-1]}" ||
  { echo "the session bus did not start:"; cat "$runtime/dbus.log"; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$runtime/bus")
export DBUS_SESSION_BUS_ADDRESS

"$launcher" --launch-immediately --a11y=1 >"$runtime/launcher.log" 2>&1 &
pids+=($!)

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# The client waits for each thing it asks for; this bounds the whole run.
timeout -k 5 "${QUORVANE_ATSPI_SECONDS:-60}" "$python" "$client" "$program"
status=$?
[ "$status" -eq 0 ] || { echo "the launcher's log:"; tail -n 20 "$runtime/launcher.log"; }
exit "$status"
