#!/usr/bin/env bash
# Builds the Debian package into an empty folder and checks it without
# installing it: its name, the libraries it depends on, its files under /usr,
# and the command-line tool run from the unpacked tree finding its script.ini.
#
# check_deb.sh CPACK BUILD_DIR
set -euo pipefail
cpack_cmd=$1 build=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack_cmd" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/chanforge_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack wrote no chanforge_*.deb"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = chanforge ] || fail "the package is not named chanforge"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 liblzma5 zlib1g; do
    [[ ", $depends" == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/chanforge usr/bin/chanforge-cli usr/bin/chanforge-stbsim \
         usr/share/chanforge/script.ini usr/share/applications/org.chanforge.ChanForge.desktop \
         usr/share/mime/packages/chanforge.xml usr/share/metainfo/org.chanforge.ChanForge.metainfo.xml \
         usr/share/man/man1/chanforge.1; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done

export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME"
"$root/usr/bin/chanforge-cli" schema >"$work/schema.txt" 2>&1 ||
    fail "chanforge-cli schema: $(cat "$work/schema.txt")"
grep -qxF "compiled schema: $root/usr/share/chanforge/script.ini" "$work/schema.txt" ||
    fail "chanforge-cli did not read the packaged script.ini: $(head -3 "$work/schema.txt")"
echo "PASS: $(basename "$deb"), Depends: $depends"
