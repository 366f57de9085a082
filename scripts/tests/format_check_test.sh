#!/usr/bin/env bash
# scripts/format --check on a scratch repository: a formatted tree passes, an unformatted tracked file
# fails and is named, an untracked one is not looked at, and scripts/format mends the tracked one.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
git init -q .
mkdir scripts src
cp "$here/scripts/format" scripts/format
cp "$here/.clang-format" .clang-format
printf '// A formatted file.\nint twice(int x) { return 2 * x; }\n' > src/good.cpp
printf '// A file in another format.\nint   thrice( int x ){\nreturn 3*x;}\n' > src/bad.h
printf 'int   untracked( ){return 0;}\n' > src/untracked.cpp
git add .clang-format scripts src/good.cpp src/bad.h

fail() { echo "format_check_test: $*" >&2; exit 1; }

if out=$(scripts/format --check 2>&1); then fail "an unformatted file passed"; fi
grep -qx '  src/bad.h' <<< "$out" || fail "the unformatted file is not named: $out"
grep -q 'good.cpp\|untracked.cpp' <<< "$out" && fail "a formatted or untracked file is named: $out"

scripts/format
scripts/format --check || fail "the tree is not formatted after scripts/format"
grep -q 'int thrice(int x) { return 3 \* x; }' src/bad.h || fail "src/bad.h was not formatted"
grep -q '^int   untracked' src/untracked.cpp || fail "an untracked file was changed"
echo "format_check_test: ok"
