#!/usr/bin/env bash
# Two copies of the application on one data directory: while the first runs a training, a second
# copy says in one line that Kelvara is already running there and exits 1, writing nothing; the
# first's training is stored. A copy killed outright leaves no lock behind.
# Usage: second_copy.sh KELVARA KELVARA_RECORDS
set -euo pipefail
kelvara=$1
records=$2
root=$(mktemp -d)
first_pid=
cleanup() {
  if [ -n "$first_pid" ]; then
    kill -9 "$first_pid" 2>/dev/null || true
    wait "$first_pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
data=$root/data
fail() {
  echo "$1"
  for file in "$root"/*.out "$root"/*.err; do
    [ -s "$file" ] && { echo "--- $file"; cat "$file"; }
  done
  exit 1
}

# The first copy plays a whole level-1 training, rates it Normal (30 + 3 experience points), then
# waits far longer than this test does; Ctrl+C ends it.
{
  printf 'press //Tips/Tip%s\n' 1 2 3 4
  printf 'press //WelcomeDialog/Close\npress //SimpleBreath/Play\nwait 37\npress //CompleteDialog/Normal\nlog trained\n'
  awk 'BEGIN { for (i = 0; i < 200000; i++) print "wait 1" }'
} > "$root/first.kvs"
"$kelvara" --headless --data-dir "$data" --lang en --script "$root/first.kvs" > "$root/first.out" 2> "$root/first.err" &
first_pid=$!
for _ in $(seq 1200); do
  grep -q '^trained$' "$root/first.out" && break
  kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended before its training was rated"
  sleep 0.1
done
grep -q '^trained$' "$root/first.out" || fail "the first copy did not rate its training"

# The second copy, as a desktop menu would start it again: refused before anything is written.
# The first copy's last record writes and log lines after the rating may still be landing (a
# slow build): the directory is compared once it has stood still for half a second.
snapshot() { (cd "$data" && find . -type f -exec md5sum {} + | sort); }
before=$(snapshot)
for _ in $(seq 40); do
  sleep 0.5
  now=$(snapshot)
  [ "$now" = "$before" ] && break
  before=$now
done
set +e
"$kelvara" --headless --frames 60 --data-dir "$data" > "$root/second.out" 2> "$root/second.err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "the second copy exited with $code, not 1"
[ "$(cat "$root/second.err")" = "kelvara: Kelvara is already running with the data directory $data" ] \
  || fail "the second copy did not say in one line that Kelvara is already running"
[ ! -s "$root/second.out" ] || fail "the second copy printed on its standard output"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the second copy changed the data directory"

# The first copy ends; its training is in the records.
kill -INT "$first_pid"
set +e
wait "$first_pid"
code=$?
set -e
first_pid=
[ "$code" -eq 130 ] || fail "the interrupted first copy exited with $code, not 130"
dump=$("$records" dump --data-dir "$data")
grep -q '"experience": 33' <<< "$dump" || fail "the first copy's training reward is not stored: $dump"
grep -q '"trainingCount": 1' <<< "$dump" || fail "the first copy's training is not counted: $dump"
grep -q '"amountTrainingTime": 36' <<< "$dump" || fail "the first copy's training time is not stored: $dump"

# A copy killed outright leaves no lock behind: the kernel releases it.
"$kelvara" --headless --data-dir "$data" > "$root/killed.out" 2> "$root/killed.err" &
killed_pid=$!
for _ in $(seq 600); do
  grep -q 'running headless in real time' "$root/killed.out" && break
  sleep 0.1
done
kill -9 "$killed_pid"
wait "$killed_pid" 2>/dev/null || true
"$kelvara" --headless --frames 5 --data-dir "$data" > "$root/third.out" 2> "$root/third.err" \
  || fail "a copy started after the others ended was refused"
