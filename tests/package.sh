#!/bin/sh
# Builds the Debian package, checks what it holds and what Debian's checker says of it, installs
# it, sees the installed program's window come up, and removes the package again.
set -eu
cd "$1"

cpack -G DEB >/dev/null
deb=$(ls -t velmarin_*.deb | head -n 1)
id=test.vlmr.Velmarin
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/velmarin \
    usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/icons/hicolor/48x48/apps/$id.png \
    usr/share/man/man1/velmarin.1.gz \
    usr/share/doc/velmarin/copyright \
    usr/share/doc/velmarin/changelog.gz; do
    echo "$contents" | grep -q " \./$file\$" || { echo "the package lacks /$file"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "no dependency on Qt found"; exit 1; }
# Not one error or warning; lintian's word on running as root is left out.
if ! findings=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "$findings" | grep -v '^running with root privileges'
    echo "lintian finds fault with the package"
    exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "installing the package needs root; its contents were checked"
    exit 77
fi
if dpkg-query -W -f='${Status}' velmarin 2>/dev/null | grep -q 'ok installed'; then
    echo "velmarin is installed on this machine already; it is left alone"
    exit 77
fi

display_file=$(mktemp)
cleanup() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -f "$display_file"
    if dpkg-query -W -f='${Status}' velmarin 2>/dev/null | grep -q 'ok installed'; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge velmarin >/dev/null
    fi
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb" >/dev/null
for file in /usr/bin/velmarin /usr/share/applications/$id.desktop \
    /usr/share/icons/hicolor/256x256/apps/$id.png; do
    [ -e "$file" ] || { echo "$file was not installed"; exit 1; }
done

Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$display_file")"
# On the X server, whatever platform the environment names (the tests export offscreen).
QT_QPA_PLATFORM=xcb /usr/bin/velmarin >/dev/null 2>&1 &
program=$!
timeout 20 xdotool search --sync --name '^Velmarin 1\.0 - Step 1$' >/dev/null \
    || { echo "the installed program's window did not come up"; exit 1; }
# Docks tie the window to its menu entry by the window's class.
class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$id.desktop)
[ -n "$class" ] && xdotool search --class "^$class\$" >/dev/null \
    || { echo "no window of the menu entry's class \"$class\""; exit 1; }
kill "$program"
program=

DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge velmarin >/dev/null
[ ! -e /usr/bin/velmarin ] && [ ! -e /usr/share/applications/$id.desktop ] \
    || { echo "removing the package left files behind"; exit 1; }
echo "the package installs, starts and uninstalls cleanly"
