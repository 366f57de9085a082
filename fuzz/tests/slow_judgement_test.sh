#!/usr/bin/env bash
# How scripts/fuzz judges slowness, on a scratch copy with stand-ins for the package tools, the
# literal rewriter, cmake and the libFuzzer programs of the instrumented builds; the shipped build's
# entry point is fuzz_slow_call, a real one whose input says how its timed call spends its time.
# A call slow only in wall time (sleeping), an input slow only in an instrumented run and a time-out
# of libFuzzer's wall clock are not finds; a call over the processor-time limit and one that never
# ends are. A find in one run does not stop the next, and the summary names every run with a find.
set -euo pipefail
here=$1 slow_call=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "slow_judgement_test: $*" >&2; exit 1; }

# The entry point itself: with a slow folder named, a slow call leaves its input there, byte for
# byte, and the run goes on; without one it fails; a call slow only in wall time does neither.
mkdir -p "$work/slow"
printf 'spin 400' > "$work/spin"
printf 'sleep 400' > "$work/sleep"
LUMVEX_FUZZ_CALL_SECONDS=0.2 LUMVEX_FUZZ_SLOW_FOLDER="$work/slow" "$slow_call" "$work/spin" "$work/sleep" \
  > /dev/null 2>&1 || fail "a slow call with a slow folder ended the run"
[ "$(ls "$work/slow")" != "" ] || fail "no slow input left"
[ "$(ls "$work/slow" | wc -l)" -eq 1 ] || fail "a call slow only in wall time left its input: $(ls "$work/slow")"
cmp -s "$work/spin" "$work/slow/"slow-* || fail "the slow input left differs from the input"
if { LUMVEX_FUZZ_CALL_SECONDS=0.2 "$slow_call" "$work/spin" > /dev/null 2>&1; } 2> /dev/null; then
  fail "a slow call without a slow folder passed"
fi
LUMVEX_FUZZ_CALL_SECONDS=0.2 "$slow_call" "$work/sleep" > /dev/null 2>&1 || fail "a sleeping call failed"

mkdir -p "$work/bin" "$work/behave"
# A libFuzzer program: notes its call (and whether its calls are timed), prints its statistics and does what behave/<build>-<target>
# says: ok; crash; timeout <input> (a time-out of the wall clock on that input in its first
# process, nothing in the next); slow <input> (a slow call, left as the entry points leave one).
cat > "$work/fuzzer" <<STUB
#!/usr/bin/env bash
build=\$(basename "\$(dirname "\$(dirname "\$0")")") t=\${0##*/fuzz_}
echo "\$build \$t" >> "$work/calls"
if [ -n "\${LUMVEX_FUZZ_CALL_SECONDS:-}" ]; then echo "timed \$build \$t" >> "$work/calls"; fi
prefix=
for a; do case \$a in -artifact_prefix=*) prefix=\${a#*=} ;; esac; done
processes=\$(grep -cx "\$build \$t" "$work/calls")
read -r what input < "$work/behave/\$build-\$t"
echo "stat::number_of_executed_units: 10"
case \$what in
  crash) printf x > "\${prefix}crash-1"; exit 1 ;;
  timeout) if [ "\$processes" -eq 1 ]; then printf '%s' "\$input" > "\${prefix}timeout-1"; exit 70; fi ;;
  slow) printf '%s' "\$input" > "\$LUMVEX_FUZZ_SLOW_FOLDER/slow-1" ;;
esac
STUB
# cmake: configuring does nothing; a build of the shipped folder makes each target the real entry
# point, of another folder the libFuzzer stand-in.
cat > "$work/bin/cmake" <<STUB
#!/usr/bin/env bash
[ "\$1" = --build ] || exit 0
dir=\$2
mkdir -p "\$dir/fuzz"
for name; do
  case \$name in fuzz_*) if [ "\${dir##*/}" = shipped ]; then cp "$slow_call" "\$dir/fuzz/\$name"
                         else cp "$work/fuzzer" "\$dir/fuzz/\$name"; fi ;; esac
done
STUB
printf '#!/bin/sh\n' > "$work/bin/python3"
chmod +x "$work/fuzzer" "$work/bin/"*

# Runs scripts/fuzz -j jobs 5 targets... on a new scratch copy whose yhcx corpus holds the given
# inputs (name=text); output in $work/out, exit status in $status.
fuzz() {
  local jobs=$1 inputs=$2 input
  shift 2
  rm -rf "$work/repo" "$work/calls"
  mkdir -p "$work/repo/scripts" "$work/repo/fuzz/corpus/yhcx"
  cp "$here/scripts/fuzz" "$work/repo/scripts/"
  printf '#!/bin/sh\n' > "$work/repo/scripts/install-deps"
  chmod +x "$work/repo/scripts/install-deps"
  for input in $inputs; do printf '%s' "${input#*=}" | tr _ ' ' > "$work/repo/fuzz/corpus/yhcx/${input%%=*}"; done
  status=0
  (cd "$work/repo" && PATH="$work/bin:$PATH" LUMVEX_FUZZ_CALL_SECONDS=0.3 scripts/fuzz -j "$jobs" 5 "$@" \
    > "$work/out" 2>&1) || status=$?
}
finds=$work/repo/build-fuzz/finds cleared=$work/repo/build-fuzz/cleared

# Slow only in wall time or in instrumented runs: the sanitizer run's time-out sleeps in the shipped
# build, the instrumented run's slow call takes a tenth of the limit there, the corpus holds a
# sleeping call. The time-out's run went on in a new process.
echo "timeout sleep 1500" > "$work/behave/build-yhcx"
echo "slow spin 30" > "$work/behave/release-yhcx"
echo "ok" > "$work/behave/build-bmp"
fuzz 2 "wall=sleep_1500 quick=spin_10" yhcx bmp
[ "$status" -eq 0 ] || fail "slowness of the wall clock or of instrumentation made a find: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "fuzz: no finds" ] || fail "no 'no finds' at the end: $(cat "$work/out")"
[ "$(grep -cx "build yhcx" "$work/calls")" -eq 2 ] || fail "the run did not go on after its time-out"
[ "$(grep '^timed' "$work/calls")" = "timed release yhcx" ] || fail "calls timed in: $(grep '^timed' "$work/calls")"
[ -f "$cleared/yhcx/timeout-1" ] && [ -f "$cleared/yhcx-1s/slow-1" ] || fail "cleared inputs not kept"
[ -z "$(find "$finds" -type f ! -name '*.log')" ] || fail "finds left: $(find "$finds" -type f)"

# Finds: a crash in the first run, a call over the processor-time limit in the shipped build, and
# a corpus input that never ends; nothing is cleared. The run after the crash still runs.
echo "ok" > "$work/behave/build-yhcx"
echo "crash" > "$work/behave/build-ini"
echo "slow spin 600" > "$work/behave/release-yhcx"
fuzz 1 "quick=spin_10 endless=forever" ini yhcx bmp
[ "$status" -eq 1 ] || fail "finds ended with status $status: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "fuzz: finds in ini yhcx-1s yhcx-1s-replay (see build-fuzz/finds/)" ] ||
  fail "the summary does not name every find: $(cat "$work/out")"
grep -qx "build bmp" "$work/calls" || fail "a find stopped the runs after it"
[ ! -e "$cleared" ] || fail "inputs cleared: $(find "$cleared" -type f)"
[ -f "$finds/yhcx-1s/slow-1" ] || fail "the slow call's input is not among the finds"
[ "$(ls "$finds/yhcx-1s-replay")" = endless ] || fail "the replay's finds: $(ls "$finds/yhcx-1s-replay")"
echo "slow_judgement_test: passed"
