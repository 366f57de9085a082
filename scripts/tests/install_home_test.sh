#!/usr/bin/env bash
# The install step of scripts/run on a temporary home: a first run copies everything and points both
# folders inside the home; a later run replaces the program and keeps every user file byte for byte.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/install-home
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# A shipped run directory as the build makes it: GBK szwj.ini with CR LF pointing into the build.
run=$work/build/run
mkdir -p "$run/MCData" "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗" "$run/Lumvex/Zdyh/示例工程/工程文件"
make_build() {
  printf 'program %s\n' "$1" > "$run/lumvex"; chmod +x "$run/lumvex"
  printf 'library %s\n' "$1" > "$run/libtavrin.so"
}
make_build 1
{ printf '[Dyc]\r\ndata=yes\r\n[mlsz]\r\n'; gbk "data=$run/门窗数据"; printf '\r\n'; gbk "bgml=$run/工程文件"
  printf '\r\n[gcmc]\r\n'; gbk "data=示例工程"; printf '\r\n[other]\r\ndata=keep\r\n'; } > "$run/szwj.ini"
printf 'yybw\r\n' > "$run/Yybw.ini"
printf 'shipped database' > "$run/MCData/MDB.edb"
printf 'C1' > "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1"

# Home folders: a plain one and one with a blank and Chinese characters in its path.
for home in "$work/home/Lumvex" "$work/我的 文件/Lumvex"; do
  "$script" "$run" "$home" > /dev/null
  # First run: every shipped file is there.
  for f in lumvex libtavrin.so Yybw.ini MCData/MDB.edb Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1; do
    cmp -s "$run/$f" "$home/$f" || fail "first run did not copy $f into $home"
  done
  [ -x "$home/lumvex" ] || fail "program not executable"
  # Both folders point inside the home, everything else of szwj.ini is as shipped.
  expected=$work/expected.ini
  { printf '[Dyc]\r\ndata=yes\r\n[mlsz]\r\n'; gbk "data=$home/门窗数据"; printf '\r\n'; gbk "bgml=$home/工程文件"
    printf '\r\n[gcmc]\r\n'; gbk "data=示例工程"; printf '\r\n[other]\r\ndata=keep\r\n'; } > "$expected"
  cmp -s "$expected" "$home/szwj.ini" || fail "szwj.ini of $home: $(od -c "$home/szwj.ini" | head -5)"

  # The user edits settings, the material database and a project; the build changes.
  printf 'edited\r\n' >> "$home/szwj.ini"
  printf 'user database' > "$home/MCData/MDB.edb"
  mkdir -p "$home/门窗数据/工程A/外窗"; printf 'design' > "$home/门窗数据/工程A/外窗/C7"
  cp "$home/szwj.ini" "$work/ini.saved"
  make_build 2
  printf 'new shipped database' > "$run/MCData/MDB.edb"
  "$script" "$run" "$home" > /dev/null
  cmp -s "$work/ini.saved" "$home/szwj.ini" || fail "second run changed szwj.ini"
  [ "$(cat "$home/MCData/MDB.edb")" = "user database" ] || fail "second run changed MDB.edb"
  [ "$(cat "$home/门窗数据/工程A/外窗/C7")" = "design" ] || fail "second run changed a project"
  [ "$(cat "$home/lumvex")" = "program 2" ] || fail "second run did not replace the program"
  [ "$(cat "$home/libtavrin.so")" = "library 2" ] || fail "second run did not replace a library"
  [ -x "$home/lumvex" ] || fail "replaced program not executable"
  make_build 1
  printf 'shipped database' > "$run/MCData/MDB.edb"
done

# Without a built program nothing is installed.
if "$script" "$work/nothing" "$work/home2" 2> /dev/null; then fail "installed without a program"; fi
[ ! -e "$work/home2" ] || fail "made a home without a program"
echo "install-home: all cases passed"
