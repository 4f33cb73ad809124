#!/usr/bin/env bash
# The application against a players server running as its own process (as a shared server or a
# hosted database would be), not the embedded one: a player written by another client is listed
# and records written badly by others are left out, a new player registers under a name typed
# with a combining mark, ten likes pressed in a row land on the server, and once the server is
# gone the page and the registration say that it cannot be reached.
# Usage: players_server.sh KELVARA PLAYERS_SERVER [postgres]
# With postgres, the server keeps the table in a PostgreSQL server that the script starts
# (tests/e2e/shared/postgres.sh); otherwise in an SQLite file.
set -euo pipefail
kelvara=$1
server=$2
store=${3:-sqlite}
root=$(mktemp -d)
chmod 755 "$root"
server_pid=
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/shared/players_server.sh
. "$here/shared/players_server.sh"
# shellcheck source=tests/e2e/shared/postgres.sh
. "$here/shared/postgres.sh"
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  stop_postgres
  rm -rf "$root"
}
trap cleanup EXIT

database=$root/players.db
if [ "$store" = postgres ]; then
  start_postgres "$root/postgres"
  database=$postgres_uri
fi

start_players_server "$server" --database "$database" --auth-secret e2e-owner --quiet
if [ "$store" = postgres ] && ! grep -q "(database postgresql://" <<< "$server_line"; then
  echo "the server does not keep the table in PostgreSQL: $server_line"
  exit 1
fi

# The server keeps its default rules, as a shared table would: a record starts with no likes,
# and the likes come in a write of their own.
request PUT /players/%D0%91%D0%BE%D1%80%D0%B8%D1%81.json \
  '{"name":"Борис","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"time":3725}' | grep -q '200 OK'
request PUT /players/%D0%91%D0%BE%D1%80%D0%B8%D1%81/likes.json 4 | grep -q '200 OK'

# Records the rules would refuse, as an older or careless writer left them: only the table's owner
# (the secret) can still put them there.
request PUT '/players/broken.json?auth=e2e-owner' '5' | grep -q '200 OK'
request PUT '/players/many.json?auth=e2e-owner' '{"name":"many","likes":"many"}' | grep -q '200 OK'

"$kelvara" --headless --data-dir "$root/data" --lang en --players-url "$url" --script "$here/shared/players_shared.kvs"

# "zoëy" precomposed (NFC), whatever the keyboard sent.
answer=$(request GET /players/zo%C3%ABy.json)
if ! grep -q '"likes":11' <<< "$answer" || ! grep -qE '"guid":"[0-9a-f-]{36}"' <<< "$answer"; then
  echo "the server does not hold zoëy's record with eleven likes:"
  echo "$answer"
  exit 1
fi
for key in broken many; do
  if [ "$(grep -c "record \"$key\" is left out" "$root/data/kelvara.log")" != 1 ]; then
    echo "the bad record \"$key\" is not logged once:"
    cat "$root/data/kelvara.log"
    exit 1
  fi
done

kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
"$kelvara" --headless --data-dir "$root/gone" --lang en --players-url "$url" --script "$here/shared/players_unreachable.kvs"
