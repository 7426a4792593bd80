#!/usr/bin/env bash
# The game in a web browser: installs what is missing (Debian's emscripten,
# Chromium for the tests), fetches the sources of the libraries the game
# needs from Debian, builds the game to WebAssembly into build-web/ and
# serves it on 127.0.0.1, printing the address.
#   scripts/web.sh           build and serve (PORT=8000 by default; 0: any free port)
#   scripts/web.sh --build   build only
#   scripts/web.sh --test    build, then run the browser tests in headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
# Relative to the checkout, or absolute.
OUT=$(realpath -m "${WEB_BUILD_DIR:-build-web}")
JOBS=${JOBS:-$(nproc)}
mode=${1:-serve}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# emscripten: the compiler; node-acorn: its optimiser's parser; dpkg-dev:
# unpacking source packages; tcl: SQLite's amalgamation script; chromium:
# the browser tests (headless, software WebGL).
PACKAGES=(emscripten node-acorn dpkg-dev tcl python3 chromium)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  echo "web: installing ${missing[*]}"
  # dpkg's own lines are many; they are shown only when the install fails.
  mkdir -p "$OUT"
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" \
      >"$OUT/apt.log" 2>&1; then
    cat "$OUT/apt.log" >&2
    exit 1
  fi
fi

# Library sources, unpacked once a version beside the desktop build's Bullet
# source (scripts/bullet.sh), so a package both need is fetched once.
SOURCES=${TRUCK_DEPS_DIR:-build-deps}/sources
scripts/debian-source.sh "$SOURCES" bullet=bullet sqlite-tree=sqlite3 zlib=zlib spng=libspng \
  jpeg=libjpeg-turbo sdl2=libsdl2 imgui=imgui
# The amalgamation is made again when the SQLite tree is another version.
sqlite_from=$(readlink "$SOURCES/sqlite-tree")
if [ ! -f "$SOURCES/sqlite/sqlite3.c" ] || [ "$(cat "$SOURCES/sqlite/from" 2>/dev/null)" != "$sqlite_from" ]; then
  echo "web: making SQLite's amalgamation"
  mkdir -p "$SOURCES/sqlite-make"
  (cd "$SOURCES/sqlite-make" && ../sqlite-tree/configure -q >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$SOURCES/sqlite"
  cp "$SOURCES/sqlite-make/sqlite3.c" "$SOURCES/sqlite-make/sqlite3.h" "$SOURCES/sqlite/"
  echo "$sqlite_from" >"$SOURCES/sqlite/from"
  rm -rf "$SOURCES/sqlite-make"
fi

# emcc's optimiser needs node's acorn, which Debian keeps here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$OUT/game/CMakeCache.txt" ]; then
  emcmake cmake -S web -B "$OUT/game" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DTRUCK_WEB_SOURCES="$(cd "$SOURCES" && pwd)" -DTRUCK_WEB_OUT="$OUT" >/dev/null
fi
cmake --build "$OUT/game" -j "$JOBS"

case "$mode" in
  --build) ;;
  --test)
    # 77: Chromium could not start here; the tests say why and are skipped.
    rc=0
    node web/tests/browser_test.js "$OUT/site" "$OUT/test" || rc=$?
    [ $rc -eq 77 ] && rc=0
    exit $rc ;;
  *) exec python3 web/serve.py --root "$OUT/site" --port "${PORT:-8000}" ;;
esac
