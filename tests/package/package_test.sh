#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and plays the headless demo from
# there with a fresh HOME: the installed programs must find what they ship under share/hero and
# keep the player's files in the XDG folders, never beside themselves.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1 src=$2 version=$3
SKIP=77

if ! command -v dpkg-deb >/dev/null; then
  echo "SKIP: dpkg-deb is not installed; the Debian package cannot be unpacked here"
  exit $SKIP
fi
fail() { echo "FAIL: $*"; exit 1; }

scratch=$(mktemp -d /tmp/hero-package-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

echo "== cmake --build $build --target package"
if ! cmake --build "$build" --target package >"$scratch/package.log" 2>&1; then
  tail -30 "$scratch/package.log"
  fail "the package target failed"
fi
deb=$build/hero_${version}_$(dpkg --print-architecture 2>/dev/null || echo amd64).deb
[ -f "$deb" ] || fail "no $deb after the package target (see above)"

echo "== $deb"
dpkg-deb -f "$deb" Package Version Depends Section
[ "$(dpkg-deb -f "$deb" Package)" = hero ] || fail "the package is not named hero"
dpkg-deb -f "$deb" Depends | grep -q fonts-nanum || fail "the package does not depend on the UI font"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

for f in usr/bin/hero usr/bin/hero-server \
         usr/share/hero/assets/UI/Common/popup_bg.png usr/share/hero/server/data/configDB.json \
         usr/share/applications/hero.desktop usr/share/icons/hicolor/scalable/apps/hero.svg \
         usr/share/man/man6/hero.6.gz usr/share/man/man6/hero-server.6.gz usr/lib/systemd/system/hero-server.service; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
desktop=$root/usr/share/applications/hero.desktop
for line in "Type=Application" "Exec=hero" "Icon=hero" "Categories=Game;ActionGame;"; do
  grep -qx "$line" "$desktop" || fail "hero.desktop lacks '$line'"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "hero.desktop does not validate"
fi
# The unit starts the program where the package puts it.
grep -q '^ExecStart=/usr/bin/hero-server ' "$root/usr/lib/systemd/system/hero-server.service" ||
  fail "hero-server.service does not start /usr/bin/hero-server"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "$root/usr/lib/systemd/system/hero-server.service" 2>&1 | grep -v "^$" | grep -iv "hero-server: No such\|Command /usr/bin/hero-server is not executable" || true
fi
zcat "$root/usr/share/man/man6/hero.6.gz" | grep -q '^\.TH HERO 6' || fail "hero.6 is no man page"
zcat "$root/usr/share/man/man6/hero.6.gz" | grep -q 'F11, Alt+Enter' || fail "hero.6 does not list the keys"
zcat "$root/usr/share/man/man6/hero-server.6.gz" | grep -q '^\.TH HERO-SERVER 6' || fail "hero-server.6 is no man page"

# A clean environment: no settings of the developer's, a HOME nobody used, a working folder of
# its own. Every file of the unpacked root is stamped to see that nothing there is written.
home=$scratch/home cwd=$scratch/cwd
mkdir -p "$home" "$cwd"
touch -d '2000-01-01' "$scratch/stamp"
find "$root" -exec touch -h -d '2000-01-01' {} +
run() { (cd "$cwd" && env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"); }

echo "== the installed hero plays the headless demo"
run "$root/usr/bin/hero" --headless --script "$src/scripts/demo.json" >"$scratch/demo.jsonl" 2>"$scratch/demo.err"
status=$?
if [ $status -ne 0 ]; then
  tail -20 "$scratch/demo.err"
  fail "the installed hero exited with $status"
fi
grep -q '"event":"final"' "$scratch/demo.jsonl" || fail "the demo printed no final snapshot"
grep -q '"scene":"TutorialScene"' "$scratch/demo.jsonl" || fail "the demo did not reach the tutorial"
if grep -q '"event":"missed"\|"event":"wait_timeout"' "$scratch/demo.jsonl"; then
  grep '"event":"missed"\|"event":"wait_timeout"' "$scratch/demo.jsonl"
  fail "a step of the demo found nothing to do"
fi
data=$home/.local/share/hero config=$home/.config/hero
[ -f "$data/hero.log" ] || fail "no hero.log in $data"
[ -f "$data/ConfigDB.dat" ] || fail "no table caches in $data"
ls "$data"/LocalData_*.dat >/dev/null 2>&1 || fail "no local save in $data"
[ -d "$config" ] || fail "no settings folder $config"
grep -q "assets from $root/usr/share/hero/assets" "$data/hero.log" ||
  fail "the installed hero did not take its assets from /usr/share/hero ($(grep 'assets from' "$data/hero.log"))"
written=$(find "$root" "$cwd" -newer "$scratch/stamp" ! -path "$cwd")
[ -z "$written" ] || fail "files were written beside the program or in the working folder: $written"

echo "== XDG_DATA_HOME and XDG_CONFIG_HOME are honoured"
xdata=$scratch/xdg-data xconfig=$scratch/xdg-config
run env XDG_DATA_HOME="$xdata" XDG_CONFIG_HOME="$xconfig" "$root/usr/bin/hero" --headless --frames 5 \
  >/dev/null 2>"$scratch/xdg.err" || { tail -5 "$scratch/xdg.err"; fail "hero with XDG folders failed"; }
[ -f "$xdata/hero/hero.log" ] || fail "XDG_DATA_HOME was not used"
[ -d "$xconfig/hero" ] || fail "XDG_CONFIG_HOME was not used"
run "$root/usr/bin/hero" --headless --frames 5 --data-dir "$scratch/own-data" --config-dir "$scratch/own-config" \
  >/dev/null 2>"$scratch/own.err" || { tail -5 "$scratch/own.err"; fail "hero with --data-dir and --config-dir failed"; }
[ -f "$scratch/own-data/hero.log" ] || fail "--data-dir was not used"
[ -d "$scratch/own-config" ] || fail "--config-dir was not used"

echo "== the installed hero-server finds its rules tables"
run "$root/usr/bin/hero-server" --help >/dev/null || fail "hero-server --help failed"
run timeout 20 "$root/usr/bin/hero-server" --port 0 --no-battle --data "$scratch/server" >"$scratch/server.out" 2>&1 &
for _ in $(seq 100); do
  grep -q "game server on http" "$scratch/server.out" && break
  sleep 0.1
done
kill %1 2>/dev/null
wait 2>/dev/null
grep -q "game server on http" "$scratch/server.out" || { cat "$scratch/server.out"; fail "hero-server did not start"; }

echo "PASS"
