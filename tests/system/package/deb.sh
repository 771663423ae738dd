#!/usr/bin/env bash
# The Debian package, made by CPack from the build with Debian's own tools
# working out its library dependencies: it holds the installed layout under
# /usr, depends on SDL2's library, and its programs and units name /usr.
# Registered only where dpkg-deb exists (see cmake/Install.cmake).
set -u
. "$2/tests/system/lib/scratch.sh"

(cd "$BUILD" && cpack -G DEB -B "$WORK" >"$WORK/cpack.txt" 2>&1) || { cat "$WORK/cpack.txt"; fail "cpack failed"; exit 1; }
package=$(ls "$WORK"/quorin_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || { ls "$WORK"; fail "no quorin_*.deb was made"; exit 1; }

dpkg-deb -c "$package" | awk '{ print $6 }' >"$WORK/files.txt"
for file in ./usr/bin/quorin ./usr/bin/quorin-imageserver ./usr/share/quorin/data/title.png \
    ./usr/share/quorin/data/logo.x ./usr/share/quorin/data/ground.bmp ./usr/share/quorin/examples/voice.wav \
    ./usr/lib/systemd/user/quorin.service ./usr/lib/systemd/user/quorin-imageserver.service \
    ./usr/share/man/man1/quorin.1; do
    grep -qx "$file" "$WORK/files.txt" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$package" Depends)
echo "$depends" | grep -q "libsdl2-2.0-0" || fail "Depends does not name SDL2: $depends"
echo "$depends" | grep -q "libsystemd0" || fail "Depends does not name libsystemd: $depends"
echo "$depends" | grep -q "libmicrohttpd" || fail "Depends does not name libmicrohttpd: $depends"
[ "$(dpkg-deb -f "$package" Package)" = quorin ] || fail "the package is not called quorin"

dpkg-deb -x "$package" "$WORK/root"
grep -qx "ExecStart=/usr/bin/quorin --reconnect --keep-running \$QUORIN_OPTIONS" "$WORK/root/usr/lib/systemd/user/quorin.service" ||
    fail "the packaged unit does not run /usr/bin/quorin"
"$WORK/root/usr/bin/quorin" --version | grep -q "^quorin " || fail "the packaged program does not run"
exit $failures
