#!/usr/bin/env bash
# The Debian package, made by CPack from the build with Debian's own tools
# working out its library dependencies: it holds the installed layout under
# /usr with the documents Debian asks for, depends on SDL2's library but only
# recommends FFmpeg's (the recorder's module alone needs them), its programs
# and units name /usr, and Debian's package checker finds no error in it.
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
    ./usr/lib/quorin/quorin-record.so ./usr/lib/quorin/service-step \
    ./usr/share/man/man1/quorin.1.gz ./usr/share/man/man1/quorin-imageserver.1.gz \
    ./usr/share/doc/quorin/copyright ./usr/share/doc/quorin/changelog.gz \
    ./usr/share/doc/quorin/examples/theStrings.ini ./usr/share/doc/quorin/examples/options \
    ./usr/share/quorin/prometheus-quorin.yml; do
    grep -qx "$file" "$WORK/files.txt" || fail "the package lacks $file"
done
grep -q "\.1$" "$WORK/files.txt" && fail "the package holds manual pages that are not compressed"
depends=$(dpkg-deb -f "$package" Depends)
recommends=$(dpkg-deb -f "$package" Recommends)
for library in libsdl2-2.0-0 libsystemd0 libpng16-16 libmicrohttpd; do
    echo "$depends" | grep -q "$library" || fail "Depends does not name $library: $depends"
done
echo "$depends" | grep -qE "libav|libsw" && fail "Depends names FFmpeg's libraries: $depends"
for library in libavcodec libavformat libswscale; do
    echo "$recommends" | grep -q "$library" || fail "Recommends does not name $library: $recommends"
done
[ "$(dpkg-deb -f "$package" Package)" = quorin ] || fail "the package is not called quorin"

dpkg-deb -x "$package" "$WORK/root"
grep -qx "ExecStart=/usr/bin/quorin --reconnect --keep-running \$QUORIN_OPTIONS" "$WORK/root/usr/lib/systemd/user/quorin.service" ||
    fail "the packaged unit does not run /usr/bin/quorin"
grep -qx 'ExecStartPre=/usr/lib/quorin/service-step wait' "$WORK/root/usr/lib/systemd/user/quorin.service" ||
    fail "the packaged unit does not name its helper under /usr"
"$WORK/root/usr/bin/quorin" --version | grep -q "^quorin " || fail "the packaged program does not run"
zcat "$WORK/root/usr/share/doc/quorin/changelog.gz" | head -n 1 | grep -q "^quorin ($(dpkg-deb -f "$package" Version)) " ||
    fail "the changelog does not start with the package's version"

# Debian's checker: no error (warnings are shown, not failed on).
if command -v lintian >/dev/null; then
    lintian --fail-on error "$package" >"$WORK/lintian.txt" 2>&1 || { cat "$WORK/lintian.txt"; fail "lintian finds errors"; }
    grep -v "running with root privileges" "$WORK/lintian.txt"
else
    fail "lintian is not installed (tools/install-deps.sh installs it)"
fi
exit $failures
