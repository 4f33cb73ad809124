#!/usr/bin/env bash
# The players page reads a long table in pages: against a players server of its own process
# holding 120 players, the page shows the first rows, and a scroll to the end reads the next page,
# whose rows then come into view; the newly registered player, last by training time, is reached
# after the last page.
# Usage: players_pages.sh KELVARA PLAYERS_SERVER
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

start_players_server "$server" --db "$root/players.db" --auth-secret e2e-owner
# The access log, one line per request, for the check of the queries below.
cat <&3 > "$root/access.log" &

# p000 has the most training time, p119 the least (still more than a new player's none).
table='{'
for i in $(seq 0 119); do
  key=$(printf 'p%03d' "$i")
  [ "$i" -gt 0 ] && table+=','
  table+="\"$key\":{\"name\":\"$key\",\"guid\":\"0f8fad5b-d9cb-469f-a165-70867728$(printf '%04d' "$i")\",\"likes\":0,\"time\":$((10000 - i * 10))}"
done
table+='}'
request PUT '/players.json?auth=e2e-owner' "$table" | grep -q '200 OK'

"$kelvara" --headless --data-dir "$root/data" --lang en --players-url "$url" --script "$here/shared/players_pages.kvs"

if ! grep -q 'orderBy=%22time%22&limitToLast=50 ' "$root/access.log" || ! grep -q 'endAt=' "$root/access.log"; then
  echo "the page did not read the table in ordered pages:"
  cat "$root/access.log"
  exit 1
fi
