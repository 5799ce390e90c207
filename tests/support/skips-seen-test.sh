#!/bin/sh
# Skips are seen: each writes "kolvex-skip: Suite.Name: reason" (which CTest
# counts as a skip); with CI=true a skip that allowed-skips.txt does not name
# fails the program, one that it names does not.
# Usage: skips-seen-test.sh PROBE [EMULATOR]
probe=$1
emulator=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() { echo "skips-seen-test: $*"; cat "$out"; exit 1; }

env -u CI $emulator "$probe" >"$out" 2>&1 || fail "without CI the skips failed the program"
grep -qx 'kolvex-skip: SkipProbe.AListedSkip: named in allowed-skips.txt' "$out" || fail "the listed skip not seen"
grep -qx 'kolvex-skip: SkipProbe.AnUnlistedSkip: named nowhere' "$out" || fail "the unlisted skip not seen"

CI=true $emulator "$probe" >"$out" 2>&1 && fail "with CI=true an unlisted skip passed"
grep -qx 'kolvex-skip: SkipProbe.AListedSkip: named in allowed-skips.txt' "$out" || fail "the listed skip refused"
grep -q '^kolvex-skip-refused: SkipProbe.AnUnlistedSkip: named nowhere' "$out" || fail "the refusal not said"

CI=true $emulator "$probe" --gtest_filter='SkipProbe.AListedSkip:SkipProbe.Runs' >"$out" 2>&1 ||
  fail "with CI=true a listed skip failed the program"
echo "skips seen"
