#!/usr/bin/env bash
# scripts/run on a scratch copy of the scripts, with stand-ins for the package tools and cmake that
# record every call and answer as the real ones do: the first run configures, a later run on the same
# checkout asks the package database one question, installs nothing and only builds, and a changed
# package list, a build folder configured otherwise or a removed one bring the configure back.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "run_test: $*" >&2; exit 1; }

mkdir -p "$work/repo/scripts" "$work/bin"
cp "$here/scripts/run" "$here/scripts/install-deps" "$here/scripts/install-home" "$work/repo/scripts/"
calls=$work/calls
: > "$work/missing"

# dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' NAME...: "ii" for an installed package, "un"
# for one that is not.
cat > "$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query" >> "$calls"
shift 2
for p in "\$@"; do
  if grep -qx "\$p" "$work/missing"; then echo "un  \$p"; else echo "ii  \$p"; fi
done
STUB
cat > "$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >> "$calls"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
# cmake -S . -B build ... writes the cache and the build file; cmake --build fails on a folder that
# was never configured and otherwise makes the run directory's program.
cat > "$work/bin/cmake" <<STUB
#!/usr/bin/env bash
if [ "\$1" = --build ]; then
  echo "build" >> "$calls"
  [ -f build/CMakeCache.txt ] || { echo "Error: could not load cache" >&2; exit 1; }
  mkdir -p build/run
  printf '#!/bin/sh\\n' > build/run/lumvex
  chmod +x build/run/lumvex
else
  echo "configure" >> "$calls"
  mkdir -p build
  type=\$(printf '%s\\n' "\$@" | sed -n 's/^-DCMAKE_BUILD_TYPE=//p')
  echo "CMAKE_BUILD_TYPE:STRING=\$type" > build/CMakeCache.txt
  : > build/build.ninja
fi
STUB
chmod +x "$work/bin/"*

# Runs scripts/run without a display (it installs, then says there is none) and prints its calls.
run() {
  : > "$calls"
  local status=0
  (cd "$work/repo" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" \
    LUMVEX_HOME="$work/home" scripts/run > "$work/out" 2>&1) || status=$?
  [ "$status" -eq 1 ] && grep -q 'no display found' "$work/out" || fail "scripts/run: $(cat "$work/out")"
  [ -x "$work/home/lumvex" ] || fail "the program was not installed"
  tr '\n' ';' < "$calls"
}

# Each step, and the calls it makes.
steps=(
  ":|dpkg-query;configure;build;"
  ":|dpkg-query;build;"
  ":|dpkg-query;build;"
  "sed -i 's/^  clang-format\$/  clang-format ed/' scripts/install-deps; echo ed > $work/missing|dpkg-query;apt-get -o DPkg::Lock::Timeout=600 update -qq;apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends ed;configure;build;"
  ": > $work/missing|dpkg-query;build;"
  "echo CMAKE_BUILD_TYPE:STRING=Debug > build/CMakeCache.txt|dpkg-query;configure;build;"
  "rm build/build.ninja|dpkg-query;configure;build;"
  "rm -rf build|dpkg-query;configure;build;"
  ":|dpkg-query;build;"
)
for step in "${steps[@]}"; do
  change=${step%%|*}
  expected=${step#*|}
  (cd "$work/repo" && eval "$change")
  got=$(run)
  [ "$got" = "$expected" ] || fail "after '$change': calls '$got', expected '$expected'"
done

# install-deps --only (what scripts/fuzz runs) asks about and installs only the packages it names,
# whatever else of the whole list is missing.
only() {
  : > "$calls"
  (cd "$work/repo" && PATH="$work/bin:$PATH" scripts/install-deps --only "$@" > "$work/out" 2>&1) ||
    fail "install-deps --only $*: $(cat "$work/out")"
  tr '\n' ';' < "$calls"
}
printf 'clang\ned\nqt6-base-dev\n' > "$work/missing"
got=$(only python3 clang)
expected="dpkg-query;apt-get -o DPkg::Lock::Timeout=600 update -qq;apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends clang;"
[ "$got" = "$expected" ] || fail "install-deps --only python3 clang: calls '$got', expected '$expected'"
got=$(only python3 cmake)
[ "$got" = "dpkg-query;" ] || fail "install-deps --only python3 cmake: calls '$got', expected only the question"
echo "run_test: ok"
