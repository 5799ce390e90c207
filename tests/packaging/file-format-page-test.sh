#!/bin/sh
# The file-format pages render at 80 columns without a warning of groff, and
# document every name the programs read: each deck value in the section THE
# READS of the deck's page, each settings key as an item of its table's
# subsection of the settings page. The names come from the programs' own
# tables (file-format-names), so a value or key added there and not here
# fails.
#   file-format-page-test.sh MAN NAMES EMULATOR DECK_PAGE SETTINGS_PAGE
set -u
man=$1 names=$2 emulator=$3 deck_page=$4 settings_page=$5
status=0
for page in "$deck_page" "$settings_page"; do
  for warnings in --warnings --warnings=w; do
    err=$(MANWIDTH=80 "$man" -l "$warnings" "$page" 2>&1 >/dev/null)
    if [ -n "$err" ]; then
      echo "man -l $warnings $page warns:"
      echo "$err"
      status=1
    fi
  done
done
list=$($emulator "$names") || { echo "$names failed"; exit 1; }
[ -n "$list" ] || { echo "$names names nothing"; exit 1; }

# The text of one section (a heading at the margin, SH) or subsection (at
# three blanks, SS), up to the next heading of either kind; man breaks words
# with a Unicode hyphen in a UTF-8 locale, so the C locale's text is read.
section() {
  MANWIDTH=80 LC_ALL=C "$man" -l "$1" 2>/dev/null |
    awk -v heading="$2" '
      /^ ?[^ ]/ || /^   [^ ]/ { inside = ($0 == heading) ; next }
      inside { print }'
}

reads=$(section "$deck_page" "THE READS")
[ -n "$reads" ] || { echo "$deck_page has no section THE READS"; status=1; }
for name in $(printf '%s\n' "$list" | sed -n 's/^deck //p'); do
  if ! printf '%s\n' "$reads" | grep -qw -- "$name"; then
    echo "$deck_page does not name the deck value $name in THE READS"
    status=1
  fi
done

printf '%s\n' "$list" | sed -n 's/^settings //p' | {
  failed=0
  while read -r table key; do
    # An array of tables is headed as the file writes it, [[species]].
    text=$(section "$settings_page" "   [$table]")
    [ -n "$text" ] || text=$(section "$settings_page" "   [[$table]]")
    if [ -z "$text" ]; then
      echo "$settings_page has no subsection [$table] or [[$table]]"
      failed=1
    elif ! printf '%s\n' "$text" | grep -qE -- "^       $key( |\$)"; then
      echo "$settings_page does not document the key $key as an item of [$table]"
      failed=1
    fi
  done
  exit $failed
} || status=1
exit $status
