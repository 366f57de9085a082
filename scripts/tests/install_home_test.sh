#!/usr/bin/env bash
# The install step of scripts/run on a temporary home: a first run copies everything and points both
# folders inside the home; a later run replaces the program and keeps every user file byte for byte,
# and brings back only what the home lacks (a deleted szwj.ini comes back pointed inside the home).
#   install_home_test.sh [first-and-later | lost-files | full-disk]   (no part: every part)
# Each part is an entry of its own: on a busy machine every program started costs a moment, and the
# parts start hundreds.
set -euo pipefail
part=${1:-all}
case $part in
  all | first-and-later | lost-files | full-disk) ;;
  *) echo "usage: $0 [first-and-later | lost-files | full-disk]" >&2; exit 2 ;;
esac
runs() { [ "$part" = all ] || [ "$part" = "$1" ]; }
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
printf 'shipped template' > "$run/MCData/BZTK.xls"
printf 'C1' > "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1"

# The shipped szwj.ini as a first install leaves it in a home: both folders inside the home (the
# ASCII parts are the same bytes in GBK, so the whole text is converted at once).
expected_ini() {
  printf '[Dyc]\r\ndata=yes\r\n[mlsz]\r\ndata=%s/门窗数据\r\nbgml=%s/工程文件\r\n[gcmc]\r\ndata=示例工程\r\n[other]\r\ndata=keep\r\n' \
    "$1" "$1" | iconv -f UTF-8 -t GBK
}

# Home folders: a plain one and one with a blank and Chinese characters in its path.
if runs first-and-later; then for home in "$work/home/Lumvex" "$work/我的 文件/Lumvex"; do
  "$script" "$run" "$home" > /dev/null
  # First run: every shipped file is there.
  for f in lumvex libtavrin.so Yybw.ini MCData/MDB.edb Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1; do
    cmp -s "$run/$f" "$home/$f" || fail "first run did not copy $f into $home"
  done
  [ -x "$home/lumvex" ] || fail "program not executable"
  # Both folders point inside the home, everything else of szwj.ini is as shipped.
  expected_ini "$home" > "$work/expected.ini"
  cmp -s "$work/expected.ini" "$home/szwj.ini" || fail "szwj.ini of $home: $(od -c "$home/szwj.ini" | head -5)"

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
done; fi

# Later installs into a home the user has worked in and then lost a file of: what the home has stays
# byte for byte, what it lacks comes back from the build.
if runs lost-files; then for case in settings-deleted database-deleted library-and-template-deleted samples-deleted nothing-deleted; do
  home=$work/table/$case/Lumvex
  "$script" "$run" "$home" > /dev/null
  printf 'user database' > "$home/MCData/MDB.edb"
  printf 'user yybw\r\n' > "$home/Yybw.ini"
  printf 'edited\r\n' >> "$home/szwj.ini"
  cp "$home/szwj.ini" "$work/ini.saved"
  case $case in
    settings-deleted) rm "$home/szwj.ini" ;;
    database-deleted) rm "$home/MCData/MDB.edb" ;;
    library-and-template-deleted) rm "$home/libtavrin.so" "$home/MCData/BZTK.xls" ;;
    samples-deleted) rm -r "$home/Lumvex/Zdyh" ;;
  esac
  make_build 2
  printf 'new shipped database' > "$run/MCData/MDB.edb"
  "$script" "$run" "$home" > /dev/null

  database="user database"
  [ "$case" = database-deleted ] && database="new shipped database"
  [ "$(cat "$home/MCData/MDB.edb")" = "$database" ] || fail "$case: MDB.edb holds $(cat "$home/MCData/MDB.edb")"
  [ "$(cat "$home/Yybw.ini")" = "$(printf 'user yybw\r\n')" ] || fail "$case: Yybw.ini was replaced"
  if [ "$case" = settings-deleted ]; then
    expected_ini "$home" > "$work/expected.ini"
    cmp -s "$work/expected.ini" "$home/szwj.ini" || fail "$case: the new szwj.ini does not point into the home"
  else
    cmp -s "$work/ini.saved" "$home/szwj.ini" || fail "$case: szwj.ini was changed"
  fi
  [ "$(cat "$home/lumvex")" = "program 2" ] || fail "$case: the program was not replaced"
  [ "$(cat "$home/libtavrin.so")" = "library 2" ] || fail "$case: the library was not replaced"
  cmp -s "$run/MCData/BZTK.xls" "$home/MCData/BZTK.xls" || fail "$case: the template is missing"
  cmp -s "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1" "$home/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C1" ||
    fail "$case: the sample design is missing"
  make_build 1
  printf 'shipped database' > "$run/MCData/MDB.edb"
done; fi

# A disk that fills up during the first install: a `cp` first in PATH copies the first calls, then
# writes half of the file it is given and fails as a full disk does, for every later call too. Whatever
# copy it stops at, no half file stands under a real name, and the next install with room completes the
# home with szwj.ini pointed into it. (The stand-in counts with the shell's own commands: each program
# it started would cost the test a moment on a busy machine.)
full_disk() {
  local real_cp fails_at copies home line
  real_cp=$(command -v cp)
  mkdir -p "$work/full-disk"
  cat > "$work/full-disk/cp" <<WRAPPER
#!/usr/bin/env bash
read -r calls < "$work/cp-calls"; calls=\$(( calls + 1 )); echo "\$calls" > "$work/cp-calls"
read -r fails_at < "$work/cp-fails-at"
if [ "\$calls" -lt "\$fails_at" ]; then exec "$real_cp" "\$@"; fi
from=\${@: -2:1}; to=\${@: -1}
head -c "\$(( \$(stat -c %s "\$from") / 2 ))" "\$from" > "\$to"
echo "cp: error writing '\$to': No space left on device" >&2
exit 1
WRAPPER
  chmod +x "$work/full-disk/cp"
  printf '%0200d' 0 > "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C2"
  copies=$(cd "$run" && find . -type f | wc -l)
  for ((fails_at = 1; fails_at <= copies; fails_at++)); do
    home=$work/full/$fails_at/Lumvex
    echo 0 > "$work/cp-calls"; echo "$fails_at" > "$work/cp-fails-at"
    if PATH="$work/full-disk:$PATH" "$script" "$run" "$home" > /dev/null 2>&1; then
      fail "full disk at copy $fails_at: the install said it succeeded"
    fi
    # Every shipped file the home has under its real name is whole (szwj.ini is the home's own);
    # what only the home has (the stand-ins of the install that stopped) is for the next install.
    if [ -d "$home" ]; then
      while IFS= read -r line; do
        case $line in
          "Only in $run"*) ;;
          "Only in $home"*) ;;
          "Files $run/szwj.ini and $home/szwj.ini differ") ;;
          *) fail "full disk at copy $fails_at: a half file under its real name: $line" ;;
        esac
      done < <(diff -rq "$run" "$home" || true)
    fi
    if [ -e "$home/szwj.ini" ]; then
      expected_ini "$home" > "$work/expected.ini"
      cmp -s "$work/expected.ini" "$home/szwj.ini" || fail "full disk at copy $fails_at: szwj.ini not pointed into the home"
    fi
    "$script" "$run" "$home" > /dev/null
    # The home is the build's, every file whole, szwj.ini pointed into it, and nothing else: no
    # stand-in left behind.
    diff -rq -x szwj.ini "$run" "$home" > "$work/diff" ||
      fail "full disk at copy $fails_at: the second install left the home incomplete: $(< "$work/diff")"
    expected_ini "$home" > "$work/expected.ini"
    cmp -s "$work/expected.ini" "$home/szwj.ini" || fail "full disk at copy $fails_at: szwj.ini of the second install"
  done
  rm "$run/Lumvex/Zdyh/示例工程/门窗数据/示例/外窗/C2"
}
if runs full-disk; then full_disk; fi

# Without a built program nothing is installed.
if runs first-and-later; then
  if "$script" "$work/nothing" "$work/home2" 2> /dev/null; then fail "installed without a program"; fi
  [ ! -e "$work/home2" ] || fail "made a home without a program"
fi
echo "install-home: all cases passed ($part)"
