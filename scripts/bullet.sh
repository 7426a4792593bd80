#!/usr/bin/env bash
# Bullet for the desktop builds, compiled from Debian's source package with
# its threads on (Debian's own build has none): one static library in
# build-deps/bullet/ (or $TRUCK_DEPS_DIR/bullet/), which the plain build and
# the instrumented one both link, so it is compiled once per machine and
# Bullet version. scripts/build.sh and scripts/build-asan.sh run this first;
# it does nothing when the library is current.
#
# Bullet's three unity sources, at Debian's optimisation level (-O2, with
# NDEBUG, as its RelWithDebInfo build), so a physics step gives the very
# numbers Debian's libraries give; without debug information and without the
# dependency's warnings, to keep the compile short.
set -euo pipefail
cd "$(dirname "$0")/.."
deps=${TRUCK_DEPS_DIR:-build-deps}
cxx=${BULLET_CXX:-g++}
jobs=${JOBS:-$(nproc)}
mkdir -p "$deps"
exec 8>"$deps/.bullet.lock"
flock 8

scripts/debian-source.sh "$deps/sources" bullet=bullet
src=$(cd "$deps/sources/bullet/src" && pwd -P)
version=$(basename "$(readlink "$deps/sources/bullet")")
flags=(-O2 -DNDEBUG -w -pthread -DBT_THREADSAFE=1)
out=$deps/bullet
stamp="$version $($cxx --version | head -1) ${flags[*]}"
if [ -f "$out/lib/libbullet.a" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

echo "bullet: compiling $version with threads"
work=$deps/bullet-work
rm -rf "$work" && mkdir -p "$work"
units=(btLinearMathAll btBulletCollisionAll btBulletDynamicsAll)
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -I{} "$cxx" "${flags[@]}" -I "$src" -c "$src/{}.cpp" -o "$work/{}.o"
mkdir -p "$work/lib"
objects=("${units[@]/%/.o}")
ar rcs "$work/lib/libbullet.a" "${objects[@]/#/$work/}"
rm -f "${objects[@]/#/$work/}"
# The headers are the source tree's own.
ln -sfn "$src" "$work/include"
echo "$stamp" >"$work/stamp"
rm -rf "$out"
mv "$work" "$out"
