#!/usr/bin/env bash
# Runs one automation script against the real application, headless, in a fresh data directory.
# Usage: run.sh KELVARA SCRIPT.kvs. A script may start with "#! before: COMMAND" lines (run with
# $DATA set) and "#! after: COMMAND" lines that run once the script passed; "#! args: OPTIONS"
# lines add options to the application's command line (--speak). $E2E is the script's folder, for
# a second run with a script of tests/e2e/shared/. The run's cue timing report goes to
# $DATA/timing-report.txt (tests/e2e/cue-timing.sh checks it).
set -euo pipefail
kelvara=$1
script=$2
DATA=$(mktemp -d)
E2E=$(cd "$(dirname "$script")" && pwd)
# What the settings write outside the data directory (the reminders' autostart entry or timer)
# goes below it too, never into the user's own configuration, and no session bus is reached: the
# runs neither tell the user's systemd nor depend on whether one runs.
XDG_CONFIG_HOME=$DATA/config
XDG_RUNTIME_DIR=$DATA/run
unset DBUS_SESSION_BUS_ADDRESS
export DATA E2E KELVARA="$kelvara" XDG_CONFIG_HOME XDG_RUNTIME_DIR
trap 'rm -rf "$DATA"' EXIT
export PATH="$(dirname "$kelvara"):$(dirname "$kelvara")/tools:$PATH"
args=()
while IFS= read -r line; do
  case "$line" in
    "#! before: "*) bash -c "${line#\#! before: }" ;;
    "#! args: "*) read -ra more <<< "${line#\#! args: }"; args+=("${more[@]}") ;;
  esac
done < "$script"
"$kelvara" --headless --data-dir "$DATA" --lang "${KELVARA_LANG:-en}" "${args[@]}" --timing-report "$DATA/timing-report.txt" --script "$script"
while IFS= read -r line; do
  case "$line" in
    "#! after: "*) bash -c "${line#\#! after: }" ;;
  esac
done < "$script"
