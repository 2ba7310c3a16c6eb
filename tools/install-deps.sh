#!/bin/sh
# Installs the Debian packages NUVA needs to build, run and test, and only
# those that are missing, so that a machine that has them pays nothing.
set -e
PACKAGES="cmake g++ make clang clang-format libclang-rt-14-dev libsdl2-dev libpng-dev libgtest-dev \
wget ca-certificates xvfb xdotool xclip x11-apps x11-xserver-utils python3 \
dpkg-dev file desktop-file-utils appstream groff-base man-db locales \
libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus dbus-daemon python3-pyatspi \
orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ -n "$missing" ]; then
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
# A German locale, for the tests that wget's messages are read the same
# whatever language the reader runs in.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "generating the locale de_DE.UTF-8"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
