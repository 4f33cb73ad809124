#!/usr/bin/env bash
# Reminders on a private session bus: `kelvara remind` with the clock standing before, at and
# after a reminder time, with today's trainings done and not done, against a notification service
# of the tests' own that records what it is sent. It writes nothing into the data directory and
# takes no lock (a copy of the application holding the directory does not stop it). Without a
# notification service it says so in one line and exits 0. A click opens Kelvara: a running one
# (here the recorder, owning the application's name) is activated. The settings, with a systemd
# user manager on the bus (the recorder again), write and remove the timer units and tell it.
# Usage: reminders.sh KELVARA KELVARA_TEST_NOTIFICATIONS KELVARA_RECORDS
set -euo pipefail
if [ -z "${KELVARA_REMINDERS_ON_BUS:-}" ]; then
  command -v dbus-run-session > /dev/null || { echo "dbus-run-session is missing (Debian package dbus-bin)"; exit 1; }
  exec env KELVARA_REMINDERS_ON_BUS=1 dbus-run-session -- "$0" "$@"
fi
kelvara=$(realpath "$1")
recorder=$2
records=$3
root=$(mktemp -d)
recorder_pid=
stop_recorder() {
  if [ -n "$recorder_pid" ]; then
    kill "$recorder_pid" 2>/dev/null || true
    wait "$recorder_pid" 2>/dev/null || true
    recorder_pid=
  fi
}
cleanup() {
  stop_recorder
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  for file in "$root"/*.out "$root"/*.err "$root"/*.jsonl; do
    [ -s "$file" ] && { echo "--- $file"; cat "$file"; }
  done
  exit 1
}

# start_recorder NAME [ARGS...]: the recorder writes $root/NAME.jsonl.
start_recorder() {
  local name=$1
  shift
  rm -f "$root/$name.jsonl" "$root/$name.jsonl.ready"
  "$recorder" "$root/$name.jsonl" "$@" 2> "$root/$name.recorder.err" &
  recorder_pid=$!
  for _ in $(seq 100); do
    [ -e "$root/$name.jsonl.ready" ] && return 0
    sleep 0.05
  done
  fail "the test notification service did not start"
}

# A profile whose last session was on 2027-03-01 at 08:00, with COUNT trainings done that day.
make_data() {
  local data=$1 count=$2
  mkdir -p "$data"
  cat > "$root/profile.json" << JSON
{ "Trainings": [], "Diagram": [],
  "User": [ { "lastSession": 639394848000000000, "isLevelUpdate": true, "installDay": 639394848000000000,
              "amountTrainingTime": 0, "trainingDay": 2, "experience": 0, "trainingCount": $count, "countDown": 0,
              "isTrainingDaysUpdate": true, "isTip": true, "name": null, "fileName": "9a0c1d2e-3f40-4a5b-8c6d-7e8f90a1b2c3" } ] }
JSON
  "$records" import "$root/profile.json" --data-dir "$data" > /dev/null
  # Reminders at 09:30 (on) and 12:00 (off).
  printf '{ "Reminder1_Minute": 570, "Reminder1_On": 1, "Reminder2_Minute": 720, "Reminder2_On": 0 }\n' > "$data/preferences.json"
}

# remind NAME DATA "TIME" [LANG]: runs `kelvara remind` at that moment; its output goes to NAME.out.
remind() {
  "$kelvara" remind --data-dir "$2" --lang "${4:-en}" --now "$3" --wait 5 > "$root/$1.out" 2> "$root/$1.err" \
    || fail "kelvara remind at $3 failed"
}

snapshot() { (cd "$1" && find . -type f -exec sha256sum {} + | sort) }

undone=$root/undone
done=$root/done
make_data "$undone" 1
make_data "$done" 3
before_undone=$(snapshot "$undone")

start_recorder notes --answer close
# Before the reminder time, on the day of the last session: nothing.
remind before "$undone" "2027-03-01 09:29"
grep -q "no reminder is due at 09:29" "$root/before.out" || fail "before 09:30 a reminder was due"
# At the time: one notification with two of today's three trainings left.
remind at "$undone" "2027-03-01 09:30"
grep -q "reminded at 09:30" "$root/at.out" || fail "no reminder at 09:30"
# After it (the computer was asleep at 09:30): the reminder still comes.
remind after "$undone" "2027-03-01 11:15"
grep -q "reminded at 11:15 (reminder of 09:30)" "$root/after.out" || fail "no reminder at 11:15 after the 09:30 one"
# On the next day the last session's count is yesterday's: all three are left.
remind next_day "$undone" "2027-03-02 10:00"
# Today's trainings done: no notification, at the time or after it.
remind done_at "$done" "2027-03-01 09:30"
grep -q "today's trainings are done" "$root/done_at.out" || fail "a reminder although today's trainings are done"
remind done_after "$done" "2027-03-01 18:00"
grep -q "today's trainings are done" "$root/done_after.out" || fail "a reminder at 18:00 although today's trainings are done"
# In Russian.
remind russian "$undone" "2027-03-01 09:30" ru
stop_recorder

[ "$(wc -l < "$root/notes.jsonl")" -eq 4 ] || fail "expected 4 notifications, one each at 09:30, 11:15, the next day and in Russian"
line() { sed -n "$1p" "$root/notes.jsonl"; }
for n in 1 2; do
  line $n | grep -q '"app_name": "Kelvara", "icon": "kelvara", "summary": "Time for your breathing training", "body": "Trainings left today: 2 of 3"' \
    || fail "notification $n: not the reminder with 2 of 3 left"
  line $n | grep -q '"actions": \["default", "Open Kelvara"\], "hints": {"desktop-entry": "kelvara", "urgency": "1"}' \
    || fail "notification $n: no default action, desktop entry or urgency"
done
line 3 | grep -q '"body": "Trainings left today: 3 of 3"' || fail "the next day's notification does not count all three"
line 4 | grep -q '"summary": "Время дыхательной тренировки", "body": "Осталось на сегодня: 2 из 3 тренировок"' \
  || fail "the Russian notification is not in Russian"
[ "$before_undone" = "$(snapshot "$undone")" ] || fail "kelvara remind changed the data directory"

# A click brings Kelvara forward when it was opened since the notification was shown (the
# recorder takes the application's name just before it answers with the click).
start_recorder click --answer click --own-app-on-click
remind clicked "$undone" "2027-03-01 09:30"
stop_recorder
grep -q "clicked: brought Kelvara forward" "$root/clicked.out" || fail "a click did not bring Kelvara forward"
tail -n 1 "$root/click.jsonl" | grep -q '"activate": true' || fail "a click did not call the application's Activate"
# With Kelvara running from the start, the reminder is its own: nothing is sent.
start_recorder open --answer click --own-app
remind open "$undone" "2027-03-01 09:30"
stop_recorder
grep -q "Kelvara is open and shows the reminder itself" "$root/open.out" || fail "a running Kelvara did not keep the reminder to itself"
[ ! -s "$root/open.jsonl" ] || fail "a notification was sent although Kelvara runs"

# A click sent by another connection than the notification service's is not the user's.
start_recorder impostor --answer close --impostor
remind impostor "$undone" "2027-03-01 09:30"
stop_recorder
grep -q "reminded at 09:30" "$root/impostor.out" || fail "no reminder with the impostor on the bus"
! grep -q "clicked" "$root/impostor.out" || fail "a click from another connection than the notification service's was taken"

# The reminder process of the autostart entry ends at once when no reminder is on.
printf '{ "Reminder1_Minute": 570, "Reminder1_On": 0 }\n' > "$root/off.json"
mkdir -p "$root/off" && cp "$root/off.json" "$root/off/preferences.json"
timeout 10 "$kelvara" remind --stay --data-dir "$root/off" > "$root/stay.out" 2> "$root/stay.err" || fail "kelvara remind --stay did not end"
grep -q "no reminder is on; the reminder process ends" "$root/stay.out" || fail "kelvara remind --stay did not say why it ended"

# The settings with a systemd user manager on the bus (the recorder stands in for it): turning a
# reminder on writes the timer and its service under XDG_CONFIG_HOME, which systemd-analyze
# accepts, and has the manager reload and restart the timer; off again stops it, reloads, and
# removes the files.
config=$root/config
units=$config/systemd/user
cat > "$root/settings.kvs" << 'KVS'
press //Tips/Tip1
press //Tips/Tip2
press //Tips/Tip3
press //Tips/Tip4
press //WelcomeDialog/Close
press //SettingsButton
press //Settings/RemindersButton
expect-visible //RemindersPanel/SystemdNote
expect-hidden //RemindersPanel/AutostartNote
press //Reminder1/On
press //Reminder3/On
expect-hidden //RemindersPanel/InstallFailed
KVS
cat > "$root/settings_off.kvs" << 'KVS'
press //SettingsButton
press //Settings/RemindersButton
press //Reminder1/On
press //Reminder3/On
KVS
start_recorder systemd --answer close --systemd
XDG_CONFIG_HOME=$config "$kelvara" --headless --data-dir "$root/settings" --lang en --script "$root/settings.kvs" > "$root/settings.out" 2>&1 \
  || fail "the settings run with a systemd user manager failed"
[ -f "$units/kelvara-reminder.service" ] && [ -f "$units/kelvara-reminder.timer" ] || fail "no timer units written"
[ -L "$units/timers.target.wants/kelvara-reminder.timer" ] || fail "the timer is not enabled"
grep -q '^OnCalendar=\*-\*-\* 09:00:00$' "$units/kelvara-reminder.timer" && grep -q '^OnCalendar=\*-\*-\* 19:00:00$' "$units/kelvara-reminder.timer" \
  || fail "the timer does not hold the two times"
grep -q "^ExecStart=\"$kelvara\" \"remind\" \"--data-dir\" \"$root/settings\" " "$units/kelvara-reminder.service" || fail "the service does not run kelvara remind"
[ ! -e "$config/autostart/kelvara-reminder.desktop" ] || fail "an autostart entry beside the timer"
if command -v systemd-analyze > /dev/null; then
  mkdir -p "$root/run"
  (cd "$units" && XDG_RUNTIME_DIR=$root/run systemd-analyze --user verify kelvara-reminder.service kelvara-reminder.timer) > "$root/verify.out" 2>&1 \
    || fail "systemd-analyze refused the units"
else
  echo "systemd-analyze is missing (Debian package systemd): the units are not verified"
fi
XDG_CONFIG_HOME=$config "$kelvara" --headless --data-dir "$root/settings" --lang en --script "$root/settings_off.kvs" > "$root/settings_off.out" 2>&1 \
  || fail "the second settings run failed"
stop_recorder
[ ! -e "$units/kelvara-reminder.service" ] && [ ! -e "$units/kelvara-reminder.timer" ] && [ ! -L "$units/timers.target.wants/kelvara-reminder.timer" ] \
  || fail "the timer units were not removed"
grep -o '"systemd": "[^"]*"' "$root/systemd.jsonl" > "$root/systemd_calls.out"
cat > "$root/systemd_expected.out" << 'CALLS'
"systemd": "Reload"
"systemd": "RestartUnit kelvara-reminder.timer replace"
"systemd": "Reload"
"systemd": "RestartUnit kelvara-reminder.timer replace"
"systemd": "Reload"
"systemd": "RestartUnit kelvara-reminder.timer replace"
"systemd": "StopUnit kelvara-reminder.timer replace"
"systemd": "Reload"
CALLS
diff "$root/systemd_expected.out" "$root/systemd_calls.out" > /dev/null || fail "the manager was told: $(cat "$root/systemd_calls.out")"

# No notification service on the bus: one line, exit status 0, nothing else.
remind no_service "$undone" "2027-03-01 09:30"
[ "$(grep -c . "$root/no_service.err")" -eq 1 ] || fail "without a notification service: not exactly one log line"
grep -q "the reminder is not shown: no notification service on the session bus" "$root/no_service.err" \
  || fail "without a notification service: the line does not say so"

# The application running on the data directory (holding its lock) does not stop a reminder.
printf 'wait 1\n%.0s' $(seq 600) > "$root/long.kvs"
"$kelvara" --headless --data-dir "$undone" --lang en --now "2027-03-01 09:00" --script "$root/long.kvs" > "$root/app.out" 2> "$root/app.err" &
app_pid=$!
for _ in $(seq 100); do [ -e "$undone/.kelvara.lock" ] && break; sleep 0.05; done
start_recorder beside --answer close
remind beside "$undone" "2027-03-01 09:30"
stop_recorder
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
grep -q "reminded at 09:30" "$root/beside.out" || fail "the reminder did not come while the application held the data directory"
echo "reminders: passed"
