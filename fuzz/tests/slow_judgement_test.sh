#!/usr/bin/env bash
# How scripts/fuzz judges slowness, on a scratch copy with stand-ins for the package tools, the
# literal rewriter, cmake and the libFuzzer programs of the instrumented builds; the shipped build's
# entry point is fuzz_slow_call, a real one whose input says how its timed call spends its time.
# A call slow only in wall time (sleeping, also past the processor-time limit of a replay), an input
# slow only in an instrumented run, a time-out of libFuzzer's wall clock and an input that fails its
# replay once or twice, then passes, are not finds; an input that fails three replays in a row, one
# that never ends (ended by the processor-time limit) and one whose replay blocks (ended by the wall
# clock: it hangs) are. A find in one run does not stop the next, and the summary names every run
# with a find; a fuzzing process killed from outside, or ending by itself without leaving an input,
# is a failed run, said apart from the finds.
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
# process, nothing in the next); slow <input> (a slow call, left as the entry points leave one);
# killed (SIGKILL from outside, as the out-of-memory killer sends it: no input left); quits (ends
# with status 1 and no input, as libFuzzer does when it cannot fuzz at all).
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
  killed) kill -KILL \$\$ ;;
  quits) exit 1 ;;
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

# Runs scripts/fuzz -j jobs 60 targets... on a new scratch copy whose yhcx corpus holds the given
# inputs (name=text; a counted input's file is named from the copy's top folder); output in
# $work/out, exit status in $status. Calls may take $call seconds of processor time, a replay 10 times
# that (in whole seconds, rounded up) and 6 times that of the wall clock. A command that does not end
# within two minutes fails. The stand-ins end at once, so a run takes only what its processes take:
# its 60 s leave a run that goes on after a time-out its time for that also on a busy machine, where
# starting a process can take seconds.
call=0.3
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
  (cd "$work/repo" && PATH="$work/bin:$PATH" LUMVEX_FUZZ_CALL_SECONDS=$call timeout -k 5 120 \
    scripts/fuzz -j "$jobs" 60 "$@" > "$work/out" 2>&1) || status=$?
  [ "$status" -ne 124 ] || fail "scripts/fuzz did not end: $(cat "$work/out")"
}
finds=$work/repo/build-fuzz/finds cleared=$work/repo/build-fuzz/cleared
runs() { wc -c < "$work/repo/$1"; }  # how often a counted input ran

# Slow only in wall time or in instrumented runs: the sanitizer run's time-out sleeps in the shipped
# build, the instrumented run's slow call takes a tenth of the limit there, the corpus holds a call
# that sleeps longer than a replay may use of processor time (3 s), far within the wall clock's bound;
# and two corpus inputs over the call limit in their first one or two replays only, replayed until
# they passed. The time-out's run went on in a new process.
echo "timeout sleep 1500" > "$work/behave/build-yhcx"
echo "slow spin 30" > "$work/behave/release-yhcx"
echo "ok" > "$work/behave/build-bmp"
fuzz 2 "wall=sleep_4500 quick=spin_10 once=spin_400_1_once.runs twice=spin_400_2_twice.runs" yhcx bmp
[ "$status" -eq 0 ] || fail "slowness of the wall clock or of instrumentation made a find: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "fuzz: no finds" ] || fail "no 'no finds' at the end: $(cat "$work/out")"
[ "$(runs once.runs) $(runs twice.runs)" = "2 3" ] ||
  fail "replays of inputs failing once and twice: $(runs once.runs) and $(runs twice.runs), not 2 and 3"
[ "$(grep -cx "build yhcx" "$work/calls")" -eq 2 ] || fail "the run did not go on after its time-out"
[ "$(grep '^timed' "$work/calls")" = "timed release yhcx" ] || fail "calls timed in: $(grep '^timed' "$work/calls")"
[ -f "$cleared/yhcx/timeout-1" ] && [ -f "$cleared/yhcx-1s/slow-1" ] || fail "cleared inputs not kept"
[ -z "$(find "$finds" -type f ! -name '*.log')" ] || fail "finds left: $(find "$finds" -type f)"

# Finds: a crash in the first run, a call over the processor-time limit in the shipped build, a
# corpus input over the call limit in three replays in a row, and one that never ends, ended by the
# processor-time limit in its one replay; nothing is cleared. The run after the crash still runs and
# is killed from outside: a failed run, not a find. From here on calls may take 0.1 s, so that the
# endless input ends after 1 s and the wall clock's bound is 6 s.
call=0.1
echo "ok" > "$work/behave/build-yhcx"
echo "crash" > "$work/behave/build-ini"
echo "slow spin 200" > "$work/behave/release-yhcx"
echo "killed" > "$work/behave/build-bmp"
fuzz 1 "quick=spin_10 endless=forever thrice=spin_200_3_thrice.runs" ini yhcx bmp
[ "$status" -eq 1 ] || fail "finds ended with status $status: $(cat "$work/out")"
[ "$(tail -n 2 "$work/out")" = "fuzz: runs that failed, killed from outside or ended without an input (not finds of the code): bmp (see their logs in build-fuzz/finds/)
fuzz: finds in ini yhcx-1s yhcx-1s-replay (see build-fuzz/finds/)" ] ||
  fail "the summary does not name every find and failed run apart: $(cat "$work/out")"
grep -qx "build bmp" "$work/calls" || fail "a find stopped the runs after it"
[ ! -e "$cleared" ] || fail "inputs cleared: $(find "$cleared" -type f)"
[ -f "$finds/yhcx-1s/slow-1" ] || fail "the slow call's input is not among the finds"
[ "$(ls "$finds/yhcx-1s-replay" | tr '\n' ' ')" = "endless thrice " ] ||
  fail "the replay's finds: $(ls "$finds/yhcx-1s-replay")"
[ "$(runs thrice.runs)" -eq 3 ] || fail "an input failing every replay was replayed $(runs thrice.runs) times"
[ "$(grep -cx endless "$finds/yhcx-1s-replay.log")" -eq 1 ] &&
  grep -q "endless goes over 1s of processor time" "$finds/yhcx-1s-replay.log" ||
  fail "the endless input was not ended by the processor-time limit in one replay: $(cat "$finds/yhcx-1s-replay.log")"
grep -q "killed from outside (SIGKILL)" "$finds/bmp.log" || fail "the killed run's log: $(cat "$finds/bmp.log")"

# A run that failed alone, its fuzzing process killed from outside or ended by itself without an
# input (and without a signal): no finds, and no word that there are none; the command fails.
for failed in "killed:was killed from outside (SIGKILL) and left no input" \
  "quits:ended with status 1 and left no input"; do
  what=${failed%%:*}
  echo "$what" > "$work/behave/build-bmp"
  fuzz 1 "" bmp
  [ "$status" -eq 2 ] || fail "a run that $what ended the command with status $status: $(cat "$work/out")"
  [ "$(tail -n 1 "$work/out")" = "fuzz: runs that failed, killed from outside or ended without an input (not finds of the code): bmp (see their logs in build-fuzz/finds/)" ] ||
    fail "the summary of a run that $what: $(cat "$work/out")"
  ! grep -q '^fuzz: \(no \)\?finds' "$work/out" || fail "a run that $what said as finds or none: $(cat "$work/out")"
  grep -q "fuzzing process ${failed#*:}: the run failed, not a find" "$finds/bmp.log" ||
    fail "the log of a run that $what: $(cat "$finds/bmp.log")"
done

# A time-out of the sanitizer run whose replay blocks (sleeps) past the wall clock's bound: it hangs,
# a find, in one replay, and the command ends with its summary.
echo "timeout sleep 600000" > "$work/behave/build-yhcx"
echo "ok" > "$work/behave/release-yhcx"
fuzz 2 "" yhcx
[ "$status" -eq 1 ] || fail "a blocking replay ended with status $status: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "fuzz: finds in yhcx (see build-fuzz/finds/)" ] ||
  fail "the summary does not name the hang: $(cat "$work/out")"
grep -q "timeout-1 hangs in the shipped build" "$finds/yhcx.log" ||
  fail "the blocking replay is not said to hang: $(cat "$finds/yhcx.log")"
[ "$(grep -cx timeout-1 "$finds/yhcx.log")" -eq 1 ] || fail "a replay that hung was replayed again"
[ -f "$finds/yhcx/timeout-1" ] || fail "the input that hangs is not among the finds"
echo "slow_judgement_test: passed"
