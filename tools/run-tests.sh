#!/usr/bin/env bash
# Runs every test, each program under its own X server, session bus and sound server, so the
# run is the same on a fresh machine, in CI and on a desktop that runs the real programs. The
# bus starts only the tests' own services, none the machine has installed.
#
# Without arguments, a short fuzz pass of every reader follows (tools/run-fuzz.sh, a few seconds
# a target; FUZZ_SECONDS sets them, 0 leaves the pass out). Arguments go to ctest, and a run
# narrowed by them has no fuzz pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
export QTWEBENGINE_DISABLE_SANDBOX=1
fuzz_seconds=${FUZZ_SECONDS:-5}
[ $# -eq 0 ] || fuzz_seconds=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session --config-file="$root/tests/support/session-bus.conf" -- "$root/tools/with-sound-server.sh" \
  ctest --test-dir "$build" --output-on-failure "$@"
if [ "$fuzz_seconds" -gt 0 ]; then
  "$root/tools/run-fuzz.sh" --seconds "$fuzz_seconds"
fi
