#!/usr/bin/env bash
# Checks a cue timing report (kelvara --timing-report): it holds CUES cues, each of them played
# within one frame (1/FPS s, default 60) of when its phase had it due, and every clip matching
# the extended regular expression CLIPS ('^sounds/voice/en/'). Prints the report's summary line.
# Usage: cue-timing.sh REPORT CUES CLIPS [FPS]
set -euo pipefail
report=$1 cues=$2 clips=$3 fps=${4:-60}
awk -F '\t' -v cues="$cues" -v clips="$clips" -v frame="$(awk -v f="$fps" 'BEGIN { print 1 / f }')" '
  /^#/ { if ($0 ~ /^# cues:/) summary = $0; next }
  {
    n++
    offset = $5 < 0 ? -$5 : $5
    if (offset > frame + 1e-6) { print "cue " n " (" $1 " at " $4 ") is " $5 " s off its phase"; bad = 1 }
    if ($1 !~ clips) { print "cue " n " plays " $1 ", not " clips; bad = 1 }
  }
  END {
    print summary
    if (n != cues) { print "expected " cues " cues, got " n; bad = 1 }
    exit bad
  }' "$report"
