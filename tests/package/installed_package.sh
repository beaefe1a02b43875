#!/usr/bin/env bash
# The package as a user gets it: built, validated, installed with apt-get, the installed
# programs run by an ordinary account (a plan fired from ~/.local/share/yueshi, a reminder with
# missing music heard at the sound server, the configuration window shown, the wake alarm helper
# called under the installed bus policy), then removed with the user's data left in place. Needs
# root (CI runs as root); skipped otherwise, but failed under CI (CI=true). Safe to re-run: a
# package or test account left by an earlier run is removed first.
set -euo pipefail
build=$(cd "$1" && pwd)
version=6.4.1
deb=$build/yueshi_${version}_$(dpkg --print-architecture).deb
user=yueshi-pkgtest

if [ "$(id -u)" -ne 0 ]; then
  # CI runs as root: there, a skip would hide that the package was never tried.
  if [ "${CI:-}" = true ]; then
    echo "FAIL: installing the package needs root, and CI runs as root" >&2
    exit 1
  fi
  echo "skipped: installing the package needs root (CI runs as root)"
  exit 77
fi
export DEBIAN_FRONTEND=noninteractive

fail() { echo "FAIL: $*" >&2; exit 1; }

remove_package() { if dpkg -s yueshi >/dev/null 2>&1; then apt-get remove -y -q yueshi >/dev/null; fi; }
# What the account left running (an X server of a failed run) would keep userdel from working.
remove_user() {
  if id "$user" >/dev/null 2>&1; then
    pkill -KILL -u "$user" 2>/dev/null || true
    for _ in $(seq 50); do pgrep -u "$user" >/dev/null || break; sleep 0.1; done
    userdel -r "$user" 2>/dev/null || userdel "$user"
  fi
}
work=$(mktemp -d)
cleanup() {
  remove_package
  remove_user
  rm -rf "$work"
}
trap cleanup EXIT
remove_package
remove_user

cmake --build "$build" --target package >/dev/null
[ -f "$deb" ] || fail "no package at $deb"

# Contents and metadata.
dpkg-deb -c "$deb" | awk '{ print $1, $6, $7, $8 }' >"$work/contents"
for path in ./usr/lib/yueshi/yueshi ./usr/lib/yueshi/yueshi_jk ./usr/lib/yueshi/yueshi_page \
    ./usr/lib/yueshi/yueshi_sound ./usr/lib/yueshi/yueshi_wakealarm ./usr/lib/yueshi/modules/yueshi_audio.so \
    ./usr/lib/yueshi/data.tdb ./usr/lib/yueshi/sound/爱的纪念.mp3 \
    ./usr/share/applications/yueshi.desktop ./usr/share/metainfo/org.yueshi.Yueshi.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/yueshi.svg ./usr/share/icons/hicolor/48x48/apps/yueshi.png \
    ./usr/share/doc/yueshi/copyright ./usr/share/dbus-1/system-services/org.yueshi.WakeAlarm1.service \
    ./usr/share/dbus-1/system.d/org.yueshi.WakeAlarm1.conf ./usr/share/polkit-1/actions/org.yueshi.wakealarm.policy; do
  grep -q " $path\( \|$\)" "$work/contents" || fail "$path is not in the package"
done
grep -q "^lrwxrwxrwx ./usr/bin/yueshi -> ../lib/yueshi/yueshi$" "$work/contents" || fail "no /usr/bin/yueshi link"
grep -q "^lrwxrwxrwx ./usr/bin/yueshi_jk -> ../lib/yueshi/yueshi_jk$" "$work/contents" || fail "no /usr/bin/yueshi_jk link"
! grep -q "config\.ini" "$work/contents" || fail "the package carries a config.ini"
grep -q "^-rwxr-xr-x ./usr/lib/yueshi/yueshi_wakealarm\( \|$\)" "$work/contents" || fail "the wake alarm helper is not executable"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
dpkg-deb -f "$deb" Depends | grep -q "libqt6core6" || fail "dependencies were not computed from the binaries"
dpkg-deb -f "$deb" Depends | grep -q "libical3" || fail "the iCalendar library is not a dependency"

dpkg-deb -x "$deb" "$work/root"
# Looked for in the unpacked tree: listings escape non-ASCII names in some locales.
[ -f "$work/root/usr/lib/yueshi/帮助文档.txt" ] || fail "the help text is not in the package"
[ -f "$work/root/usr/lib/yueshi/节假日安排.txt" ] || fail "the holiday table is not in the package"
desktop-file-validate "$work/root/usr/share/applications/yueshi.desktop"
# No network here: the screenshot's address is not fetched.
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.yueshi.Yueshi.metainfo.xml"
xmllint --noout "$work/root/usr/share/dbus-1/system.d/org.yueshi.WakeAlarm1.conf" \
  "$work/root/usr/share/polkit-1/actions/org.yueshi.wakealarm.policy"
lintian --fail-on error "$deb"
sqlite3 "$work/root/usr/lib/yueshi/data.tdb" "SELECT COUNT(*) FROM myproject" | grep -qx 0 \
  || fail "the shipped plan table is not empty"

apt-get install -y -q "$deb" >/dev/null
[ "$(readlink -f /usr/bin/yueshi_jk)" = /usr/lib/yueshi/yueshi_jk ] || fail "yueshi_jk is not on the path"
# The bus starts the helper by the activation file's Exec, as root.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/system-services/org.yueshi.WakeAlarm1.service)
[ -x "$exec_line" ] || fail "the wake alarm helper's activation file starts $exec_line, which is not there"

# An ordinary account, started from a clean environment as a desktop session would.
useradd --create-home --home-dir "$work/home" --shell /bin/bash "$user"
# The wake alarm helper as that account's agent calls it, under the installed bus policy.
bash "$(dirname "$0")/installed_wake_helper.sh" "" "$user"
chmod 755 "$work"
home=$work/home
cat >"$home/fired.sh" <<'SCRIPT'
#!/bin/sh
echo fired >> "$HOME/fired.txt"
SCRIPT
chmod 755 "$home/fired.sh"
cp "$(dirname "$0")/installed_agent_session.sh" "$home/session.sh"
cp "$(dirname "$0")/../../tools/with-sound-server.sh" "$home/with-sound-server.sh"
cp -r "$(dirname "$0")/../support/session-bus.conf" "$(dirname "$0")/../support/dbus-services" "$home/"
chown -R "$user:" "$home"
runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin TZ="${TZ:-Asia/Shanghai}" \
  LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session --config-file="$home/session-bus.conf" -- \
  bash "$home/with-sound-server.sh" bash "$home/session.sh" \
  || fail "the installed programs did not work for an ordinary account"

data=$home/.local/share/yueshi
[ ! -e /usr/lib/yueshi/config.ini ] || fail "the agent wrote beside the installed programs"
apt-get remove -y -q yueshi >/dev/null
[ ! -e /usr/lib/yueshi/yueshi_jk ] || fail "the package was not removed"
[ "$(sqlite3 "$data/data.tdb" "SELECT 路径 FROM myproject WHERE 备注='每天'")" = "$home/fired.sh" ] \
  || fail "the user's plans did not survive removing the package"
echo "1 passed, 0 failed"
