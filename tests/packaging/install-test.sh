#!/usr/bin/env bash
# `cmake --install` of the build into a scratch prefix installs exactly the
# main program, the companions, a manual page for each, the file formats'
# pages, the README and the example deck; `man` finds each page by its name
# from the prefix's manual; from there every program shows the project's
# version, the example job runs and writes the same bytes as the build's own
# program, kolvex5i-plot draws it, and kolvex5i-sweep writes decks of it
# that run.
#   install-test.sh BUILD_DIR PROGRAM VERSION "COMPANION ..."
set -euo pipefail
build=$1 program=$2 version=$3 companions=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "install-test: $*" >&2; exit 1; }

"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
  cat "$scratch/install.log"; fail "cmake --install failed"; }

want=("bin/$program" "share/man/man1/$program.1"
      share/man/man5/kolvex5i.inp.5 share/man/man5/kolvex5i.toml.5
      share/doc/kolvex5i/README.md share/doc/kolvex5i/plume.INP
      share/doc/kolvex5i/docs/example-plume.png share/doc/kolvex5i/docs/thin-aquifer-section.png
      share/doc/kolvex5i/examples/boundaries/thin-aquifer.INP
      share/doc/kolvex5i/examples/boundaries/water-table.INP)
for c in $companions; do want+=("bin/$c" "share/man/man1/$c.1"); done
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "${want[@]}" | sort)
[ "$got" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$got"))"
# As a reader asks for them: `man NAME` with the prefix's manual on the path.
for name in "$program" kolvex5i.inp kolvex5i.toml $companions; do
  page=$(MANPATH="$prefix/share/man" MANWIDTH=80 LC_ALL=C man "$name" 2>/dev/null) ||
    fail "man $name finds no page under $prefix/share/man"
  title=$(printf '%s\n' "$name" | tr '[:lower:]' '[:upper:]')
  # The first line without a pipe: under pipefail, head closing it early
  # would fail printf with SIGPIPE on a long page.
  [[ ${page%%$'\n'*} == "$title("* ]] || fail "man $name shows another page"
done
for name in "$program" $companions; do
  [ -x "$prefix/bin/$name" ] || fail "bin/$name is not executable"
  out=$("$prefix/bin/$name" --version) || fail "$name --version failed"
  [ "$out" = "$name $version" ] || fail "$name --version prints \"$out\", not \"$name $version\""
done

# The example job, from the installed documentation, by the installed
# program; then the same by the build's program in a second directory.
mkdir "$scratch/installed" "$scratch/built"
for dir in installed built; do cp "$prefix/share/doc/kolvex5i/plume.INP" "$scratch/$dir/"; done
(cd "$scratch/installed" && "$prefix/bin/$program" plume >console) || fail "the installed $program failed on the example job"
(cd "$scratch/built" && "$build/$program" plume >console) || fail "the build's $program failed on the example job"
for file in console plume.LST plume.OBS plume.CNF plume.MSH plume.ASC plume.UCN; do
  [ -s "$scratch/installed/$file" ] || fail "the example job wrote no $file"
  cmp "$scratch/installed/$file" "$scratch/built/$file" || fail "$file differs from the build's program's"
done

if [[ " $companions " == *" kolvex5i-plot "* ]]; then
  (cd "$scratch/installed" && "$prefix/bin/kolvex5i-plot" plume >plot.out) || fail "the installed kolvex5i-plot failed"
  for picture in plume-btc.svg plume-plume-1.svg plume-plume-2.svg; do
    head -c 5 "$scratch/installed/$picture" | grep -q '<?xml' || fail "no picture $picture"
    grep -q "wrote $picture" "$scratch/installed/plot.out" || fail "kolvex5i-plot does not name $picture"
  done
fi
if [[ " $companions " == *" kolvex5i-sweep "* ]]; then
  # The installed script, by its shebang's python3: its help, and a study of
  # two decks from the installed example deck that the installed program runs.
  "$prefix/bin/kolvex5i-sweep" --help | grep -q '^usage: kolvex5i-sweep \[--settings FILE\] TEMPLATE DIR' ||
    fail "kolvex5i-sweep --help does not show its usage"
  (cd "$scratch/installed" && "$prefix/bin/kolvex5i-sweep" plume.INP sweep V=0.1,0.2 ALPHATH=V*2 >jobs) ||
    fail "the installed kolvex5i-sweep failed on the example deck"
  [ "$(cat "$scratch/installed/jobs")" = "sweep/v0.1
sweep/v0.2" ] || fail "kolvex5i-sweep wrote $(cat "$scratch/installed/jobs")"
  (cd "$scratch/installed" && "$prefix/bin/$program" --quiet sweep/v0.2 >/dev/null) ||
    fail "the installed $program failed on a deck of kolvex5i-sweep"
  grep -q '0.4 *ALPHATH' "$scratch/installed/sweep/v0.2.INP" || fail "the deck sweep/v0.2 lacks ALPHATH 0.4"
fi
echo "installed into a scratch prefix: $(echo "$got" | wc -l) files; version $version; example job run and drawn"
