#!/usr/bin/env bash
# Names in every script on the players page: against a players server of its own process holding
# players named in Latin, Cyrillic, Greek, Arabic, Hebrew, Chinese, Japanese, Korean and with
# emoji, each row shows its name and initials, drawn by the fonts of the fallback chain with none
# missing; at --scale 2 the screenshot has twice the pixels each way, and a scale out of range is
# refused with one line.
# Usage: players_scripts.sh KELVARA PLAYERS_SERVER
set -euo pipefail
kelvara=$1
server=$2
root=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/shared/players_server.sh
. "$here/shared/players_server.sh"

start_players_server "$server" --db "$root/players.db" --auth-secret e2e-owner --quiet

# Keys in ASCII, names in their scripts; the first has the most training time.
table='{'
i=0
while IFS='|' read -r key name; do
  [ "$i" -gt 0 ] && table+=','
  table+="\"$key\":{\"name\":\"$name\",\"guid\":\"0f8fad5b-d9cb-469f-a165-70867728$(printf '%04d' "$i")\",\"likes\":$i,\"time\":$((9000 - i * 600))}"
  i=$((i + 1))
done < "$here/fixtures/players_scripts.txt"
table+='}'
request PUT '/players.json?auth=e2e-owner' "$table" | grep -q '200 OK'

"$kelvara" --headless --data-dir "$root/data" --lang en --players-url "$url" --scale 2 \
  --screenshot-dir "$root/shots" --script "$here/shared/players_scripts.kvs"
if ! file "$root/shots/players-scripts.png" | grep -q '2160 x 3840'; then
  echo "the screenshot at --scale 2 is not 2160x3840:"
  file "$root/shots/players-scripts.png"
  exit 1
fi
if grep -q 'cannot open the font' "$root/data/kelvara.log"; then
  echo "a font of the chain is missing:"
  grep 'cannot open the font' "$root/data/kelvara.log"
  exit 1
fi

set +e
refused=$("$kelvara" --headless --data-dir "$root/refused" --scale 2.5 --frames 1 2>&1)
code=$?
set -e
if [ "$code" != 2 ] || ! grep -q -- '--scale must be from 1 to 2 (1 is the normal size, 2 twice as large), got 2.5' <<< "$refused"; then
  echo "--scale 2.5 was not refused with exit code 2 and its line (exit $code):"
  echo "$refused"
  exit 1
fi
