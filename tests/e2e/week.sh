#!/usr/bin/env bash
# A week of practice on one data directory: kelvara runs once per script of tests/e2e/week/, in
# the order of their names, each with the clock standing at the local time of its "#! now: YYYY-MM-DD
# HH:MM" line, so the days of the practice pass as they would for a user. Each script's
# "#! after: COMMAND" lines run once it passed, with $DATA, $KELVARA and the tools on the PATH,
# as in run.sh.
# Usage: week.sh KELVARA
set -euo pipefail
kelvara=$1
here=$(cd "$(dirname "$0")" && pwd)
DATA=$(mktemp -d)
export DATA KELVARA="$kelvara"
trap 'rm -rf "$DATA"' EXIT
export PATH="$(dirname "$kelvara"):$(dirname "$kelvara")/tools:$PATH"

for script in "$here"/week/*.kvs; do
  now=$(sed -n 's/^#! now: //p' "$script")
  if [ -z "$now" ]; then
    echo "$(basename "$script") has no '#! now: YYYY-MM-DD HH:MM' line"
    exit 1
  fi
  echo "== $(basename "$script") at $now"
  "$kelvara" --headless --data-dir "$DATA" --lang en --now "$now" --script "$script"
  while IFS= read -r line; do
    case "$line" in
      "#! after: "*) bash -c "${line#\#! after: }" ;;
    esac
  done < "$script"
done
