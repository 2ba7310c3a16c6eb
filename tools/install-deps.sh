#!/bin/sh
# Installs the Debian packages NUVA needs to build, run and test, and only
# those that are missing, so that a machine that has them pays nothing.
# Installing needs root: run as root, or as a user who may use sudo. Anyone
# else is told what is missing and how to install it.
set -e
PACKAGES="cmake g++ make git clang clang-format libclang-rt-14-dev libsdl2-dev libpng-dev libgtest-dev \
wget ca-certificates xvfb xdotool xclip x11-apps x11-utils x11-xserver-utils python3 \
dpkg-dev file desktop-file-utils appstream groff-base man-db locales xdg-utils libfile-mimeinfo-perl \
lintian devscripts \
libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus dbus-daemon python3-pyatspi \
orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng zenity"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
# A German locale, for the tests that wget's messages are read the same
# whatever language the reader runs in.
locale_missing=""
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || locale_missing=yes
[ -z "$missing$locale_missing" ] && exit 0
cannot_install() {
    if [ -n "$missing" ]; then
        echo "install-deps: these Debian packages are missing:$missing" >&2
        echo "install-deps: install them as root with: apt-get install$missing" >&2
    fi
    if [ -n "$locale_missing" ]; then
        echo "install-deps: the locale de_DE.UTF-8 is missing" >&2
        echo "install-deps: make it as root with: localedef -i de_DE -f UTF-8 de_DE.UTF-8" >&2
    fi
    exit 1
}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || cannot_install
    SUDO=sudo
fi
if [ -n "$missing" ]; then
    echo "installing:$missing"
    $SUDO apt-get update -qq || cannot_install
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing || cannot_install
fi
if [ -n "$locale_missing" ]; then
    echo "generating the locale de_DE.UTF-8"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || cannot_install
fi
