#!/usr/bin/env bash
# CPack makes the Debian package of the 64-bit build; it names the version,
# the architecture and the shared libraries the programs need (found by
# dpkg-shlibdeps), holds the programs, their manual pages, the file formats'
# pages (which `man` finds by name) and the documentation under /usr, and,
# unpacked with dpkg -x into a scratch root, runs the example job as the
# build's program does, and a deck that the packaged kolvex5i-sweep writes.
#   debian-package-test.sh BUILD_DIR PROGRAM VERSION "COMPANION ..."
set -euo pipefail
build=$1 program=$2 version=$3 companions=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "debian-package-test: $*" >&2; exit 1; }

(cd "$build" && "${CPACK:-cpack}" --config CPackConfig.cmake -G DEB -B "$scratch/package") >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
deb=$scratch/package/kolvex5i_${version}_amd64.deb
[ -f "$deb" ] || { ls -R "$scratch/package" | head -20; fail "no $deb"; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kolvex5i ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
libraries=(libc6 libstdc++6 libgcc-s1)
[[ " $companions " == *" kolvex5i-plot "* ]] && libraries+=(zlib1g)
[[ " $companions " == *" kolvex5i-export "* ]] && libraries+=(libnetcdf)
# A script's interpreter, which dpkg-shlibdeps cannot see.
[[ " $companions " == *" kolvex5i-sweep "* ]] && libraries+=(python3)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in "${libraries[@]}"; do
  # The name itself, or with the soname's number after it (libnetcdf19).
  found=no
  while read -r name; do
    if [[ $name == "$library" || $name == "$library"[0-9]* ]]; then found=yes; fi
  done <<<"$names"
  [ "$found" = yes ] || fail "Depends lacks $library: $depends"
done
# The settings file's TOML reader is compiled in from its headers: the
# package needs no TOML library.
while read -r name; do
  if [[ $name == libtomlplusplus* ]]; then fail "Depends names $name: the TOML reader must be header-only"; fi
done <<<"$names"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in "./usr/bin/$program" "./usr/share/man/man1/$program.1" \
            ./usr/share/man/man5/kolvex5i.inp.5 ./usr/share/man/man5/kolvex5i.toml.5 \
            ./usr/share/doc/kolvex5i/README.md ./usr/share/doc/kolvex5i/plume.INP; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
for c in $companions; do
  for path in "./usr/bin/$c" "./usr/share/man/man1/$c.1"; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
  done
done

root=$scratch/root
dpkg -x "$deb" "$root"
# The pages as a reader asks for them, from the unpacked manual.
for name in "$program" kolvex5i.inp kolvex5i.toml; do
  page=$(MANPATH="$root/usr/share/man" MANWIDTH=80 LC_ALL=C man "$name" 2>/dev/null) ||
    fail "man $name finds no page in the package"
  title=$(printf '%s\n' "$name" | tr '[:lower:]' '[:upper:]')
  # The first line without a pipe: under pipefail, head closing it early
  # would fail printf with SIGPIPE on a long page.
  [[ ${page%%$'\n'*} == "$title("* ]] || fail "man $name shows another page"
done
mkdir "$scratch/job" "$scratch/built"
cp "$root/usr/share/doc/kolvex5i/plume.INP" "$scratch/job/"
cp "$root/usr/share/doc/kolvex5i/plume.INP" "$scratch/built/"
(cd "$scratch/job" && "$root/usr/bin/$program" plume >console) || fail "$program from the package failed on the example job"
(cd "$scratch/built" && "$build/$program" plume >console) || fail "the build's $program failed on the example job"
for file in console plume.LST plume.OBS plume.CNF plume.MSH plume.ASC plume.UCN; do
  [ -s "$scratch/job/$file" ] || fail "the example job wrote no $file"
  cmp "$scratch/job/$file" "$scratch/built/$file" || fail "$file differs from the build's program's"
done
if [[ " $companions " == *" kolvex5i-plot "* ]]; then
  (cd "$scratch/job" && "$root/usr/bin/kolvex5i-plot" plume >/dev/null) || fail "kolvex5i-plot from the package failed"
fi
if [[ " $companions " == *" kolvex5i-sweep "* ]]; then
  [ "$("$root/usr/bin/kolvex5i-sweep" --version)" = "kolvex5i-sweep $version" ] ||
    fail "kolvex5i-sweep from the package does not show version $version"
  "$root/usr/bin/kolvex5i-sweep" --help | grep -q '^usage: kolvex5i-sweep' || fail "kolvex5i-sweep --help failed"
  (cd "$scratch/job" && "$root/usr/bin/kolvex5i-sweep" plume.INP sweep GAMMA=0,1e-3 >/dev/null &&
    "$root/usr/bin/$program" --quiet sweep/gamma1e-3 >/dev/null) ||
    fail "kolvex5i-sweep from the package wrote no deck that the packaged $program runs"
fi
echo "$(basename "$deb"): Depends: $depends; the example job ran from the unpacked package"
