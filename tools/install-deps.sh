#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Asks for root when needed.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
  cmake ninja-build g++ pkg-config \
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n \
  qt6-multimedia-dev qt6-webengine-dev libxcb1-dev \
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libkissfft-dev libical-dev libsqlite3-dev \
  sqlite3 dbus dbus-x11 xvfb xauth xdotool x11-utils imagemagick faketime libfaketime \
  pulseaudio pulseaudio-utils sox libsox-fmt-all ffmpeg python3 \
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xkb-dev libxcb-render0-dev libxcb-render-util0-dev libxcb-sync-dev libxcb-res0-dev \
  fonts-noto-cjk libqt6svg6 at-spi2-core gir1.2-atspi-2.0 python3-gi python3-dbus trayer dunst \
  libglib2.0-dev libglib2.0-bin twm xinetd qt6-wayland weston xwayland \
  dpkg-dev librsvg2-bin desktop-file-utils appstream lintian libxml2-utils \
  clang libclang-rt-14-dev llvm-14
