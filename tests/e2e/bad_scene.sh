#!/usr/bin/env bash
# A main scene with a wrongly typed value: kelvara refuses it with exit code 2 and a message that
# names the scene file, the included file, the object, the component and the field.
# Usage: bad_scene.sh KELVARA
set -euo pipefail
kelvara=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/content/scenes/pages" "$root/data"
cat > "$root/content/scenes/main.json" <<'JSON'
{ "objects": [ { "name": "Canvas", "children": [ { "include": "pages/page.json" } ] } ] }
JSON
cat > "$root/content/scenes/pages/page.json" <<'JSON'
{ "object": { "name": "Page", "components": { "Image": { "color": "#5ec8d8" }, "Text": { "fontSize": "big" } } } }
JSON
set +e
"$kelvara" --headless --frames 1 --content "$root/content" --data-dir "$root/data" > "$root/out" 2>&1
code=$?
set -e
expected="kelvara: main.json: object 'Canvas/Page' (from pages/page.json), component 'Text', field 'fontSize': expected a number, got \"big\""
if [ "$code" -ne 2 ] || ! grep -qF "$expected" "$root/out"; then
  echo "expected exit code 2 and: $expected"
  echo "got exit code $code and:"
  cat "$root/out"
  exit 1
fi
