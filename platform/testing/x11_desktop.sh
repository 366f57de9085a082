#!/usr/bin/env bash
# Runs a command on a desktop of its own, as a user's session has one: a new X server (Xvfb, on a
# display number it picks itself, so that runs side by side never meet) with a screen of the size
# given, and the openbox window manager framing its windows. The server and the window manager end
# with the command, whose exit code this script returns.
#   x11_desktop.sh WIDTHxHEIGHT COMMAND [ARG ...]
set -euo pipefail
size=$1
shift
work=$(mktemp -d)
server=
manager=
cleanup() {
  if [ -n "$manager" ]; then kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "x11_desktop: $*" >&2
  exit 1
}

# Both report that they are ready through a pipe this shell holds open for reading and writing, so
# that neither side waits for the other to open it; a busy machine gets two minutes for each.
mkfifo "$work/display" "$work/ready"
exec 3<>"$work/display" 4<>"$work/ready"

# The server writes its display number once it takes clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp > "$work/server.log" 2>&1 4>&- &
server=$!
read -r -t 120 -u 3 number || fail "the X server did not start: $(cat "$work/server.log")"
export DISPLAY=":$number"

# openbox with its shipped configuration (not the user's), run without a session manager; it runs
# the start command once it manages the screen.
mkdir "$work/config" "$work/cache"
XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  openbox --sm-disable --startup "sh -c 'echo > $work/ready'" > "$work/manager.log" 2>&1 3>&- 4>&- &
manager=$!
read -r -t 120 -u 4 _ || fail "the window manager did not start: $(cat "$work/manager.log")"

status=0
"$@" 3>&- 4>&- || status=$?
exit "$status"
