#!/usr/bin/env bash
# Installs what building, running and testing Quorin needs on Debian 12.
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    libsdl2-dev libpng-dev libjpeg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libfftw3-dev libkissfft-dev libsamplerate0-dev
    libegl-dev libgl-dev libopengl-dev
    xvfb openbox wmctrl xdotool x11-utils cage xwayland grim
    pulseaudio pulseaudio-utils
    imagemagick python3 time valgrind faketime tzdata
    clang libclang-rt-14-dev
    libsystemd-dev dpkg-dev systemd man-db lintian mmdebstrap
    libavcodec-dev libavformat-dev libswscale-dev libswresample-dev ffmpeg
    libmicrohttpd-dev chromium prometheus
    g++-aarch64-linux-gnu qemu-user-static
)
missing=()
for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
