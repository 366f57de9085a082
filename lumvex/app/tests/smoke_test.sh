#!/usr/bin/env bash
# Starts the real program of the build under Xvfb from a temporary copy of its shipped files, the way
# a user's first start goes: the ProjectPicker appears, the samples have been copied into the copy's
# data folder, "确 定" is pressed, the main window appears, and its menu item 关闭程序 ends the
# program with exit code 0.
#   smoke_test.sh RUN_DIR INSTALL_SCRIPT
set -euo pipefail
run_dir=$1
install=$2
if [ -z "${SMOKE_INNER:-}" ]; then
  export SMOKE_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$install" "$run_dir" "$work/Lumvex" > /dev/null
unset QT_QPA_PLATFORM
(cd "$work/Lumvex" && exec ./lumvex) > "$work/out.log" 2>&1 &
pid=$!

picker=$(timeout 60 xdotool search --sync --onlyvisible --name "确定需要载入的数据" | head -1) ||
  fail "no ProjectPicker: $(cat "$work/out.log")"
[ -d "$work/Lumvex/门窗数据/示例工程" ] || fail "the sample project was not copied"
[ -d "$work/Lumvex/工程文件" ] || fail "the report folder was not made"
ls "$work/Lumvex/门窗数据/示例工程/"*/ | grep -q . || fail "the sample categories are empty"

# The button "确 定" lies centred at the bottom of the 382 x 420 window.
xdotool mousemove --window "$picker" 191 391 click 1
main=$(timeout 60 xdotool search --sync --onlyvisible --name "Tarsel铝合金门窗设计软件 V1.5.0 版" | head -1) ||
  fail "no main window: $(cat "$work/out.log")"
kill -0 "$pid" || fail "the program ended"

# 文件(&F) › 关闭程序(&X) from the keyboard ends the program with exit code 0. A slow machine may
# take the keys before the menu is open: close any open menu and try again.
for _ in 1 2 3 4 5; do
  xdotool windowfocus --sync "$main" 2>/dev/null || true
  xdotool key Escape alt+f
  sleep 0.5
  xdotool key x
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
done
kill -0 "$pid" 2>/dev/null && fail "关闭程序 did not end the program"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with exit code $status: $(cat "$work/out.log")"
echo "smoke test passed"
