# Sourced by end-to-end scripts: start_postgres FOLDER starts a PostgreSQL server of the test's
# own in FOLDER (a new cluster, a Unix socket in FOLDER, no TCP port; as the user nobody when run
# as root, since PostgreSQL refuses root) and sets postgres_uri; stop_postgres stops it. Without
# PostgreSQL installed the script exits with status 77 (skipped), except on CI, where
# scripts/bootstrap installs it and the test must run.
postgres_pid=
start_postgres() {
  local folder=$1 bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bin" ] || [ ! -x "$bin/postgres" ]; then
    if [ "${CI:-}" = true ]; then
      echo "PostgreSQL must run on CI (scripts/bootstrap installs it)"
      exit 1
    fi
    echo "skipped: PostgreSQL is not installed (scripts/bootstrap installs it)"
    exit 77
  fi
  mkdir -p "$folder"
  chmod 755 "$folder"
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$folder"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  "${run[@]}" "$bin/initdb" -D "$folder/data" -U kelvara -A trust -E UTF8 --locale=C --no-sync >"$folder/initdb.log" 2>&1
  "${run[@]}" "$bin/postgres" -D "$folder/data" -k "$folder" -c listen_addresses= >"$folder/postgres.log" 2>&1 &
  postgres_pid=$!
  postgres_uri="postgresql:///postgres?host=$folder&user=kelvara"
  for _ in $(seq 300); do
    "$bin/pg_isready" -q -h "$folder" && return 0
    sleep 0.1
  done
  echo "PostgreSQL did not start:"
  cat "$folder/postgres.log"
  exit 1
}
stop_postgres() {
  if [ -n "$postgres_pid" ]; then
    kill -INT "$postgres_pid" 2>/dev/null || true
    wait "$postgres_pid" 2>/dev/null || true
    postgres_pid=
  fi
}
