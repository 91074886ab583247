#!/usr/bin/env bash
# Sets up what is missing, builds Vantry and starts it on a demo program folder made from data/.
# The program folder is ./program (VANTRY_PROGRAM_DIR to choose another); an existing one is kept,
# so settings saved in one run are there in the next.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
bash tools/setup.sh
cmake --preset release >/dev/null
build="$top/build/release"
# The program and what it runs (the updater, the demo gallery when there is one); not the tests.
targets=(vantry fresco)
if grep -q '^build vantry-gallery:' "$build/build.ninja"; then targets+=(vantry-gallery); fi
cmake --build --preset release --target "${targets[@]}"
pf="${VANTRY_PROGRAM_DIR:-$top/program}"
if [ ! -d "$pf" ]; then
  mkdir -p "$pf"
  cp -a data/. "$pf/"
  cp "$build/fresco.exe" "$pf/fresco.exe"
  echo "run-demo: made the program folder $pf"
fi
# What the run starts and makes is ended and removed however it ends: Vantry closed, Ctrl+C or
# a time-out.
gallery="" scratch=""
cleanup() {
  [ -n "$gallery" ] && kill "$gallery" 2>/dev/null
  [ -n "$scratch" ] && rm -rf "$scratch"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The demo gallery answers for the online hosts on 127.0.0.1:8642 while the program runs; its
# request log is build/release/gallery.log.
if [ -x "$build/vantry-gallery" ]; then
  port=8642
  "$build/vantry-gallery" --quiet --port "$port" --log "$build/gallery.log" >"$build/gallery.out" &
  gallery=$!
  # The program asks for the news page as it starts: let the gallery listen first (5 s at most).
  # Its own line says it listens; whatever else answers on the port is not our gallery.
  for _ in $(seq 50); do
    grep -q '^listening on' "$build/gallery.out" && break
    if ! kill -0 "$gallery" 2>/dev/null; then
      echo "run-demo: the demo gallery cannot listen on 127.0.0.1:$port (is another gallery or" \
        "program using that port?); stop what holds the port, then run again" >&2
      exit 1
    fi
    sleep 0.1
  done
fi
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$pf"
# Not exec: the demo gallery is stopped when Vantry ends.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no display: running under Xvfb, where nothing is shown; press Ctrl+C to stop"
  # The display's key in a folder of our own, which the clean-up removes (xvfb-run's own is left
  # behind when the run is interrupted).
  scratch=$(mktemp -d -t vantry-demo.XXXXXX)
  xvfb-run -a -f "$scratch/Xauthority" -s "-screen 0 1280x800x24" "$build/vantry"
else
  "$build/vantry"
fi
