#!/usr/bin/env bash
# Starts the real program of the build on a desktop of its own (Xvfb with a window manager) from a
# temporary copy of its shipped files, the way a user's first start goes: the ProjectPicker appears,
# the samples have been copied into the copy's data folder, "确 定" is pressed, the main window
# appears, and its menu item 关闭程序 ends the program with exit code 0. Each window's frame, title
# bar included, lies inside the desktop's work area.
#   smoke_test.sh SCREEN_SIZE RUN_DIR INSTALL_SCRIPT     (SCREEN_SIZE as 1366x768)
set -euo pipefail
size=$1
run_dir=$2
install=$3
testing=$(cd "$(dirname "$0")/../../../platform/testing" && pwd)
if [ -z "${SMOKE_INNER:-}" ]; then
  export SMOKE_INNER=1
  exec "$testing/x11_desktop.sh" "$size" "$0" "$@"
fi
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Prints the first window that `xdotool search ARGS...` finds, asking again until one is there, a
# minute at most. Windows come and go while xdotool walks the tree (a tooltip, the loading window):
# a search that ends on a window gone in the meantime (BadWindow) is only asked again.
find_window() {
  local ids
  for _ in $(seq 600); do
    ids=$(xdotool search "$@" 2> /dev/null) || ids=
    if [ -n "$ids" ]; then
      head -1 <<< "$ids"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits, a minute at most, until the window manager has the frame of the window inside the work area
# (the desktop less its panels); fails naming both otherwise.
read -r _ _ area_x area_y area_w area_h _ <<< "$(xprop -root _NET_WORKAREA | tr -d ',')"
expect_frame_inside() {
  local name=$1 id=$2 frame x y w h
  for _ in $(seq 600); do
    frame=$("$testing/x11_frame.sh" "$id" 2> /dev/null) || frame="? ? ? ?"
    read -r x y w h <<< "$frame"
    if [ "$x" != "?" ] && [ "$x" -ge "$area_x" ] && [ "$y" -ge "$area_y" ] && [ $((x + w)) -le $((area_x + area_w)) ] &&
      [ $((y + h)) -le $((area_y + area_h)) ]; then
      return 0
    fi
    sleep 0.1
  done
  fail "the frame of the $name ($frame) is not inside the work area ($area_x $area_y $area_w $area_h)"
}

"$install" "$run_dir" "$work/Lumvex" > /dev/null
unset QT_QPA_PLATFORM
(cd "$work/Lumvex" && exec ./lumvex) > "$work/out.log" 2>&1 &
pid=$!

picker=$(find_window --onlyvisible --name "确定需要载入的数据") ||
  fail "no ProjectPicker: $(cat "$work/out.log")"
[ -d "$work/Lumvex/门窗数据/示例工程" ] || fail "the sample project was not copied"
[ -d "$work/Lumvex/工程文件" ] || fail "the report folder was not made"
ls "$work/Lumvex/门窗数据/示例工程/"*/ | grep -q . || fail "the sample categories are empty"
expect_frame_inside "project picker" "$picker"

# The button "确 定" lies centred at the bottom of the 382 x 420 window.
xdotool mousemove --window "$picker" 191 391 click 1
main=$(find_window --onlyvisible --name "Tarsel铝合金门窗设计软件 V1.5.0 版") ||
  fail "no main window: $(cat "$work/out.log")"
kill -0 "$pid" || fail "the program ended"
expect_frame_inside "main window" "$main"

# 文件(&F) › 关闭程序(&X) from the keyboard ends the program with exit code 0: the window manager
# makes the main window the active one, alt+f opens the menu (a window of the program's own), and x
# picks the item once that menu is shown. Each wait has a minute at most.
timeout 60 xdotool windowactivate --sync "$main" || fail "the main window could not be activated"
xdotool key alt+f
menu=
for _ in $(seq 600); do
  menu=$( (xdotool search --onlyvisible --classname lumvex 2> /dev/null || true) | grep -vx "$main" | head -1) || true
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || fail "alt+f opened no menu"
xdotool key x
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "关闭程序 did not end the program"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with exit code $status: $(cat "$work/out.log")"
echo "smoke test passed"
