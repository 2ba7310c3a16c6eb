#!/bin/sh
# Installs the Debian packages NUVA needs to build, run and test, and only
# those that are missing, so that a machine that has them pays nothing.
# Installing needs root: run as root, or as a user who may use sudo. Anyone
# else is told what is missing and how to install it.
set -e
PACKAGES="cmake g++ make git clang clang-format libclang-rt-14-dev libsdl2-dev libpng-dev libgtest-dev \
wget ca-certificates xvfb xdotool xclip x11-apps x11-utils x11-xserver-utils python3 \
dpkg-dev file desktop-file-utils appstream groff-base man-db xdg-utils libfile-mimeinfo-perl \
lintian devscripts \
libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus dbus-daemon python3-pyatspi"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
cannot_install() {
    echo "install-deps: these Debian packages are missing:$missing" >&2
    echo "install-deps: install them as root with: apt-get install$missing" >&2
    exit 1
}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || cannot_install
    SUDO=sudo
fi
echo "installing:$missing"
$SUDO apt-get update -qq || cannot_install
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing || cannot_install
