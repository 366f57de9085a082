#!/usr/bin/env bash
# Prints where a window lies on an X11 desktop as the window manager drew it, "X Y WIDTH HEIGHT" in
# screen pixels: the frame around the window (its topmost ancestor below the root window, with its
# border), or the window itself when nothing frames it.
#   x11_frame.sh WINDOW_ID
set -euo pipefail
id=$1
while :; do
  tree=$(xwininfo -tree -id "$id")
  if grep -q '^ *Parent window id: .*(the root window)' <<< "$tree"; then break; fi
  id=$(sed -n 's/^ *Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p' <<< "$tree")
  [ -n "$id" ] || { echo "x11_frame: no parent window in: $tree" >&2; exit 1; }
done
# xwininfo's upper-left corner is the outer one; its width and height leave the border out.
xwininfo -id "$id" | awk '
  /Absolute upper-left X:/ { x = $NF }
  /Absolute upper-left Y:/ { y = $NF }
  /^ *Width:/ { w = $NF }
  /^ *Height:/ { h = $NF }
  /Border width:/ { b = $NF }
  END { print x, y, w + 2 * b, h + 2 * b }'
