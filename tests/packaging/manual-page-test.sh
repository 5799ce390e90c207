#!/bin/sh
# A manual page renders at 80 columns without a warning of groff (the macro
# warnings that `man --warnings` asks for by default, and every other kind),
# documents every option that its program's --help names, and shows the
# version that its program's --version prints.
#   manual-page-test.sh MAN PAGE EMULATOR PROGRAM   (EMULATOR may be empty)
set -u
man=$1 page=$2 emulator=$3 program=$4
status=0
for warnings in --warnings --warnings=w; do
  err=$(MANWIDTH=80 "$man" -l "$warnings" "$page" 2>&1 >/dev/null)
  if [ -n "$err" ]; then
    echo "man -l $warnings $page warns:"
    echo "$err"
    status=1
  fi
done
text=$(MANWIDTH=80 "$man" -l "$page" 2>/dev/null)
if [ -z "$text" ]; then
  echo "man -l $page shows nothing"
  exit 1
fi
# man breaks words with a Unicode hyphen in a UTF-8 locale; the options are
# looked for in the text as the C locale renders it.
text=$(MANWIDTH=80 LC_ALL=C "$man" -l "$page" 2>/dev/null)
help=$($emulator "$program" --help) || { echo "$program --help failed"; exit 1; }
for option in $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! printf '%s\n' "$text" | grep -q -- "$option"; then
    echo "$page does not document $option, which $program --help names"
    status=1
  fi
done
version=$($emulator "$program" --version | sed -n '1s/.* //p')
if ! printf '%s\n' "$text" | grep -q "kolvex5i $version"; then
  echo "$page does not show the version $version of $program --version"
  status=1
fi
exit $status
