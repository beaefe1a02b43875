#!/usr/bin/env bash
# The installed wake alarm helper under the installed bus policy, on a bus of the test's own
# that applies the system bus's default policy (nobody owns a name or calls a method unless a
# policy file allows it) and starts no service: the helper runs as root beside a stand-in
# polkit that allows every caller, and an ordinary account calls it as the agent would. Its
# alarm is a FIFO in place of the RTC's. Run as root by installed_package.sh.
# Arguments: the folder the package is installed in ("" for /), the ordinary account.
set -euo pipefail
root=$1
user=$2
tests=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <!-- What polkit's own policy file allows. -->
  <policy user="root">
    <allow own="org.freedesktop.PolicyKit1"/>
  </policy>
  <policy context="default">
    <allow send_destination="org.freedesktop.PolicyKit1"/>
  </policy>
  <include>$root/usr/share/dbus-1/system.d/org.yueshi.WakeAlarm1.conf</include>
  <!-- The package's activation file alone, read but never used: the helper runs already. -->
  <servicedir>$work/services</servicedir>
</busconfig>
CONF
mkdir "$work/services"
cp "$root/usr/share/dbus-1/system-services/org.yueshi.WakeAlarm1.service" "$work/services/"
address=unix:path=$work/system_bus_socket
# The bus prints its address once it listens.
exec 8< <(exec dbus-daemon --config-file="$work/bus.conf" --address="$address" --nofork --nopidfile --print-address)
pids+=($!)
read -r -t 60 -u 8 listening || fail "the test's system bus did not start"
# Until a name appears on the bus, told by the bus itself.
wait_for_name() { gdbus wait --address "$address" --timeout 60 "$1"; }

/usr/bin/python3 "$tests/e2e/fake_polkit.py" "$address" "$work/polkit.log" allow &
pids+=($!)
wait_for_name org.freedesktop.PolicyKit1 || fail "the stand-in polkit did not start"

mkdir -p "$work/rtc/rtc0"
mkfifo "$work/rtc/rtc0/wakealarm"
# Held open for reading before the helper writes: what it writes stays there.
exec 7<>"$work/rtc/rtc0/wakealarm"

DBUS_SYSTEM_BUS_ADDRESS=$address "$root/usr/lib/yueshi/yueshi_wakealarm" --rtc-folder "$work/rtc" &
pids+=($!)
as_user() { runuser -u "$user" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 DBUS_SYSTEM_BUS_ADDRESS="$address" "$@"; }
wait_for_name org.yueshi.WakeAlarm1 || fail "the helper did not take its name under the installed policy"

names=$(as_user dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListActivatableNames)
grep -q '"org.yueshi.WakeAlarm1"' <<<"$names" || fail "the bus does not take the activation file for org.yueshi.WakeAlarm1"

# What the agent calls, and the introspection it may ask for.
at=$(( $(date +%s) + 120 ))
as_user dbus-send --system --print-reply --dest=org.yueshi.WakeAlarm1 /org/yueshi/WakeAlarm1 \
  org.yueshi.WakeAlarm1.Set uint64:$at >/dev/null || fail "the installed policy keeps an ordinary account from Set"
read -r -t 60 -u 7 first && read -r -t 60 -u 7 second || fail "the helper wrote no alarm"
[ "$first $second" = "0 $at" ] || fail "the helper wrote \"$first\" and \"$second\", not 0 and $at"
interfaces=$(as_user dbus-send --system --print-reply --dest=org.yueshi.WakeAlarm1 /org/yueshi/WakeAlarm1 \
  org.freedesktop.DBus.Introspectable.Introspect) || fail "an ordinary account cannot introspect the helper"
grep -q '<interface name="org.yueshi.WakeAlarm1">' <<<"$interfaces" || fail "the helper does not show its interface"
# Only root may own the name; nothing else reaches the helper.
other=$(as_user dbus-send --system --print-reply --dest=org.yueshi.WakeAlarm1 /org/yueshi/WakeAlarm1 \
  org.freedesktop.DBus.Properties.GetAll string:org.yueshi.WakeAlarm1 2>&1 || true)
grep -q "org.freedesktop.DBus.Error.AccessDenied" <<<"$other" \
  || fail "the installed policy lets an ordinary account call other interfaces of the helper: $other"
as_user /usr/bin/python3 -c "
import dbus, sys
bus = dbus.bus.BusConnection('$address')
try:
    bus.request_name('org.yueshi.WakeAlarm1')
except dbus.exceptions.DBusException as error:
    sys.exit(0 if error.get_dbus_name() == 'org.freedesktop.DBus.Error.AccessDenied' else 1)
sys.exit(1)" || fail "the installed policy lets an ordinary account own the helper's name"
