#!/bin/sh
# Runs a command on a virtual X display, as CI and the README's test
# command run the windowed tests, with SDL's silent audio driver unless one
# is set. Exits 77 (skipped) where no X server can be started.
screen="-screen 0 1280x720x24"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (scripts/setup.sh installs xvfb and xauth)"
  exit 77
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Two servers starting at once may pick the same display number: try again.
for attempt in 1 2 3; do
  if xvfb-run -a -s "$screen" true >/dev/null 2>&1; then
    exec xvfb-run -a -s "$screen" "$@"
  fi
  sleep "$attempt"
done
echo "skipped: no X server can be started here (xvfb-run -a -s '$screen' failed three times)"
exit 77
