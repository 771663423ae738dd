#!/usr/bin/env bash
# The package on a fresh Debian 12: a root made by mmdebstrap from the
# package archive, the built package installed into it with apt-get and only
# what its Depends bring, and the installed programs run there. The piece
# draws the same contact sheet as the build does here; --record, whose
# FFmpeg libraries are only recommended, says what is missing and ends with
# status 3. Needs root (chroot, mount) and the archive; the package test
# (deb.sh) checks the package itself.
set -u
. "$2/tests/system/lib/scratch.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_root: skipped: making a Debian root and chrooting into it needs root"
    exit 77
fi
command -v mmdebstrap >/dev/null || { fail "mmdebstrap is not installed (tools/install-deps.sh installs it)"; exit 1; }
ROOT=$WORK/root
on_exit 'mountpoint -q "$ROOT/proc" && umount "$ROOT/proc"'
started=$(date +%s)

(cd "$BUILD" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.txt" 2>&1) || { cat "$WORK/cpack.txt"; fail "cpack failed"; exit 1; }
package=$(ls "$WORK"/package/quorin_*.deb | head -n 1)

# A download that fails now and then is tried again, as apt does when asked.
mmdebstrap --variant=apt --aptopt='Acquire::Retries "3"' bookworm "$ROOT" </dev/null >mmdebstrap.txt 2>&1 ||
    { tail -n 20 mmdebstrap.txt; fail "mmdebstrap could not make the root"; exit 1; }
cp "$package" "$ROOT/tmp/"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
mount -t proc proc "$ROOT/proc"
in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q -o Acquire::Retries=3 >apt.txt 2>&1 &&
    in_root apt-get install -y -q -o Acquire::Retries=3 --no-install-recommends "/tmp/$(basename "$package")" >>apt.txt 2>&1 ||
    { tail -n 30 apt.txt; fail "apt-get could not install the package"; exit 1; }
installed=$(grep -c "^Setting up" apt.txt)

in_root sh -c 'cd /tmp && quorin --headless --frames 400 --voice /usr/share/quorin/examples/voice.wav --sheet /tmp/sheet.png' \
    >run.txt 2>&1 || { cat run.txt; fail "the installed quorin did not run"; }
"$QUORIN" --headless --frames 400 --voice "$SOURCE/examples/voice.wav" --sheet "$WORK/sheet.png" >here.txt 2>&1 ||
    { cat here.txt; fail "the build's own run failed"; }
cmp -s "$ROOT/tmp/sheet.png" "$WORK/sheet.png" || fail "the installed program drew another contact sheet than the build"
in_root quorin-imageserver --version >version.txt 2>&1 && grep -q "^quorin-imageserver " version.txt ||
    { cat version.txt; fail "the installed quorin-imageserver does not tell its version"; }
status=0
in_root sh -c 'cd /tmp && quorin --headless --frames 20 --record /tmp/run.mp4' >record.txt 2>&1 || status=$?
missing="the recorder cannot be loaded (FFmpeg's libraries are needed for --record): libav"
[ "$status" -eq 3 ] && grep -qF "quorin: error: cannot write /tmp/run.mp4: $missing" record.txt ||
    { cat record.txt; fail "--record without FFmpeg: status $status"; }
echo "fresh_root: $installed packages installed, $(($(date +%s) - started)) s in all"
exit $failures
