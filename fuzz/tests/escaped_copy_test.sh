#!/usr/bin/env bash
# The escaped copy of the tree that scripts/fuzz builds from holds every source its fuzz targets
# name: the copy is made as scripts/fuzz makes it and configured as scripts/fuzz configures it (the
# compiler aside: the default one, clang may be missing); CMake stops on a source it cannot find,
# and every entry point of fuzz/targets must be a target of the configured build.
set -euo pipefail
python=$1 escape=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
"$python" "$escape" --tree "$source" "$work/src"
if ! cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMVEX_CORE_ONLY=ON -DLUMVEX_FUZZ=ON -DBUILD_TESTING=OFF > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "escaped_copy_test: the fuzzing build does not configure on the escaped copy" >&2
  exit 1
fi
missing=()
for target in "$source"/fuzz/targets/*.cpp; do
  name=fuzz_$(basename "$target" .cpp)
  grep -q "^build $name: phony" "$work/build/build.ninja" || missing+=("$name")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "escaped_copy_test: not targets of the fuzzing build: ${missing[*]}" >&2
  exit 1
fi
echo "escaped_copy_test: $(ls "$source"/fuzz/targets/*.cpp | wc -l) entry points configure on the escaped copy"
rm -rf "$work"
