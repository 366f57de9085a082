#!/usr/bin/env bash
# Compiles the literal fixture twice, with -fexec-charset=GB18030 and escaped without it, and
# compares what the two programs print (a character left unescaped would print as UTF-8).
set -euo pipefail
python=$1 escape=$2 cxx=$3 fixture=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$escape" "$fixture" "$work/escaped.cpp"
"$cxx" -std=c++20 -finput-charset=UTF-8 -fexec-charset=GB18030 -o "$work/original" "$fixture"
"$cxx" -std=c++20 -o "$work/escaped" "$work/escaped.cpp"
"$work/original" > "$work/original.txt"
"$work/escaped" > "$work/escaped.txt"
cat "$work/original.txt"
diff "$work/original.txt" "$work/escaped.txt"
