#!/usr/bin/env bash
# Builds Quorin for 64-bit ARM (arm64) on an x86-64 Debian 12 machine and
# checks that it draws and sounds the same, bit for bit, as the x86-64 build:
#
#   1. a private sysroot of Debian's arm64 packages in a cache folder, made
#      by apt with its own configuration, state and lists (the machine gets
#      no new architecture, and no system package but the cross tools);
#   2. the release build, cross-compiled through cmake/aarch64-linux-gnu.cmake;
#   3. no fused multiply-add in the programs (it would round differently);
#   4. the unit tests under qemu's user-mode emulator;
#   5. the demo voice's three cycles and a round of five visitors
#      (quorin-voicegen --visitors), headless under qemu and on x86-64: every
#      frame, memory.wav, played.wav and the log (time stamps aside) compared;
#      the demo also from an x86-64 build of the fallbacks that stand in for
#      the vector instructions on other processors (build/generic);
#   6. the Debian package quorin_VERSION_arm64.deb, its control fields and
#      files checked against the x86-64 package's.
# It exits non-zero on the first difference or failure.
#
# usage: tools/arm64.sh [--help]
#   QUORIN_ARM64_CACHE  the sysroot's cache folder
#                       (default ${XDG_CACHE_HOME:-~/.cache}/quorin-arm64)
#   QUORIN_ARM64_JOBS   parallel jobs (default: the processor count)
set -euo pipefail

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
elif [ $# -gt 0 ]; then
    echo "usage: tools/arm64.sh [--help]" >&2
    exit 2
fi

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${QUORIN_ARM64_CACHE:-${XDG_CACHE_HOME:-${HOME:-$SOURCE/build}/.cache}/quorin-arm64}
JOBS=${QUORIN_ARM64_JOBS:-$(nproc)}
X86=$SOURCE/build/release
ARM=$SOURCE/build/arm64
SYSROOT=$CACHE/sysroot
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

step() { echo "arm64: [${SECONDS} s] $*"; }
fail() { echo "arm64: FAILED: $*" >&2; exit 1; }

# What the cross-build links and its programs load.
PACKAGES=(
    libc6-dev libstdc++-12-dev
    libsdl2-dev libsamplerate0-dev libsystemd-dev libmicrohttpd-dev libpng-dev libjpeg-dev
    libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
    libgtest-dev libgmock-dev
)

# --- 1. The cross tools and the sysroot ------------------------------------

for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-objdump qemu-aarch64-static; do
    command -v "$tool" >/dev/null || fail "$tool is missing: tools/install-deps.sh installs it"
done

# apt with a configuration of its own: arm64 only, its state, lists,
# downloads and log in the cache. apt reads the machine's configuration
# first; the hooks it names there, which act on the machine's own packages
# and catalogues, are cleared.
private_apt() {
    local apt=$CACHE/apt
    mkdir -p "$apt"/{etc/apt.conf.d,etc/preferences.d,etc/sources.list.d,state/lists/partial,cache/archives/partial}
    : >"$apt/state/status"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt/etc/sources.list" <<EOF
deb [arch=arm64 signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb [arch=arm64 signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb [arch=arm64 signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
    cat >"$apt/etc/apt.conf" <<EOF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Install-Recommends "false";
Dir::State "$apt/state";
Dir::State::status "$apt/state/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Parts "$apt/etc/apt.conf.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
Dir::Log "$apt/log";
Debug::NoLocking "true";
Acquire::Languages "none";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
#clear DPkg::Pre-Install-Pkgs;
EOF
    APT_CONFIG=$apt/etc/apt.conf apt-get "$@"
}

# A sysroot is reused while it was made from the same package list.
wanted="${PACKAGES[*]}"
if [ ! -f "$SYSROOT/.made-from" ] || [ "$(cat "$SYSROOT/.made-from")" != "$wanted" ]; then
    step "making the arm64 sysroot in $SYSROOT"
    rm -rf "$SYSROOT" "$CACHE/apt"
    private_apt -q update >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get update"; }
    private_apt -q -y install --download-only "${PACKAGES[@]}" >>"$WORK/apt.log" 2>&1 ||
        { cat "$WORK/apt.log"; fail "downloading the arm64 packages"; }
    mkdir -p "$SYSROOT"
    : >"$CACHE/files.tsv"
    for deb in "$CACHE"/apt/cache/archives/*.deb; do
        dpkg-deb -x "$deb" "$SYSROOT"
        # Which package holds which file, for the package's dependencies.
        dpkg-deb -c "$deb" | awk -v deb="$deb" '{ sub(/^\./, "", $6); print deb "\t" $6 }' >>"$CACHE/files.tsv"
    done
    # The packages' absolute links point into the sysroot instead.
    find "$SYSROOT" -type l -lname '/*' | while read -r link; do
        target=$(readlink "$link")
        ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$SYSROOT$target")" "$link"
    done
    echo "$wanted" >"$SYSROOT/.made-from"
fi
export QUORIN_ARM64_SYSROOT=$SYSROOT
QEMU=(qemu-aarch64-static -L "$SYSROOT")

# --- 2. The two builds -------------------------------------------------------

step "building for x86-64 (build/release)"
(cd "$SOURCE" && cmake --preset release >/dev/null && cmake --build --preset release -j"$JOBS" >/dev/null)
step "building for arm64 (build/arm64)"
(cd "$SOURCE" && cmake --preset release -B "$ARM" --toolchain cmake/aarch64-linux-gnu.cmake \
    -DQUORIN_BENCH=OFF -DQUORIN_ARM64_SYSROOT="$SYSROOT" >"$WORK/configure.log" 2>&1) ||
    { cat "$WORK/configure.log"; fail "configuring the arm64 build"; }
cmake --build "$ARM" -j"$JOBS" >"$WORK/build.log" 2>&1 || { tail -n 40 "$WORK/build.log"; fail "the arm64 build"; }
if grep -q "warning:" "$WORK/build.log"; then
    grep -A3 "warning:" "$WORK/build.log"
    fail "the arm64 build has warnings"
fi

# --- 3. No fused multiply-add -----------------------------------------------

PROGRAMS=("$ARM/quorin" "$ARM/tools/imageserver/quorin-imageserver" "$ARM/tools/voicegen/quorin-voicegen")
for program in "${PROGRAMS[@]}"; do
    fused=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$program" |
        grep -E -c '^\s+[0-9a-f]+:\s+(f(n)?m(add|sub)|fml[as]l?2?|bfml[a-z]*)\s' || true)
    [ "$fused" -eq 0 ] || fail "$program has $fused fused multiply-add instructions"
done
step "no fused multiply-add in ${#PROGRAMS[@]} programs"

# --- 4. The unit tests under qemu -------------------------------------------

# Left to the native run: tests that bound how long the real clock takes
# for a wake-up, a watchdog ping or a shutdown measure the emulator, which
# runs every step many times slower; and the emulator's /proc/self/stat has
# no processor times to read. The tests run by their full path: the emulator
# reports the path it was given as /proc/self/exe, and the installed layout
# is found from there.
NATIVE_ONLY=PumpWaitTest.*:ServiceNotifyTest.*:PulseCaptureTest.AStalledSourceDoesNotHangTheShutdown
NATIVE_ONLY+=:ProcessStats.ReadsThisProcess
# Without shared memory the screen test's picture comes from SDL's renderer,
# that is from Mesa's llvmpipe built for arm64, whose filtering rounds a
# level away from the reference; our own scaler is tested in the other cases.
NATIVE_ONLY+=:Screens/SdlScreenTest.*/no_shared_memory
step "unit tests under qemu, $JOBS shards, without those of the real clock and processor times ($NATIVE_ONLY)"
pids=()
for ((shard = 0; shard < JOBS; ++shard)); do
    (cd "$ARM/tests" && GTEST_TOTAL_SHARDS=$JOBS GTEST_SHARD_INDEX=$shard \
        "${QEMU[@]}" "$ARM/tests/quorin-tests" --gtest_brief=1 --gtest_filter="-$NATIVE_ONLY" >"$WORK/tests-$shard.log" 2>&1) &
    pids+=($!)
done
failed=0
for ((shard = 0; shard < JOBS; ++shard)); do
    wait "${pids[$shard]}" || { failed=1; grep -B3 -A8 -E "Failure|FAILED|rror" "$WORK/tests-$shard.log"; }
done
[ "$failed" -eq 0 ] || fail "unit tests under qemu"
passed=$(cat "$WORK"/tests-*.log | awk '/^\[  PASSED  \]/ { n += $4 } END { print n + 0 }')
skipped=$(cat "$WORK"/tests-*.log | awk '/^\[  SKIPPED \]/ { n += $4 } END { print n + 0 }')
step "unit tests under qemu: $passed passed, $skipped skipped"

# --- 5. The same frames, sounds and log -------------------------------------

# run NAME BUILD FRAMES VOICE REPEAT [EMULATOR...]: a headless run in a scratch
# copy of data/, its frames, played.wav, memory.wav and log in $WORK/NAME.
run() {
    local name=$1 build=$2 frames=$3 voice=$4 repeat=$5
    shift 5
    local out=$WORK/$name
    mkdir -p "$out/frames"
    cp -r "$SOURCE/data" "$out/data"
    (cd "$out" && "$@" "$build/quorin" --headless --verbose --threads 2 --frames "$frames" --voice "$voice" \
        --voice-start 3 --voice-repeat "$repeat" --dump frames --audio-out played.wav 2>log.txt)
}

# same_run LABEL A B: runs A and B wrote the same, all but the log's time
# stamps, which start at each run's own start.
same_run() {
    local x86=$WORK/$2 arm=$WORK/$3
    local count
    count=$(find "$x86/frames" -name '*.png' | wc -l)
    [ "$count" -gt 0 ] || fail "$1: no frames were written"
    diff -r -q "$x86/frames" "$arm/frames" >/dev/null || fail "$1: frames differ: $(diff -r -q "$x86/frames" "$arm/frames" | head -n 3)"
    cmp -s "$x86/played.wav" "$arm/played.wav" || fail "$1: played.wav differs"
    cmp -s "$x86/data/memory.wav" "$arm/data/memory.wav" || fail "$1: memory.wav differs"
    local stamp='s/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} //'
    diff <(sed -E "$stamp" "$x86/log.txt") <(sed -E "$stamp" "$arm/log.txt") >"$WORK/$1-log.diff" ||
        { cat "$WORK/$1-log.diff"; fail "$1: the logs differ"; }
    grep -q "cycle over" "$x86/log.txt" || fail "$1: no visitor cycle ended"
    step "$1: $count frames, played.wav, memory.wav and the log are the same"
}

"$X86/tools/voicegen/quorin-voicegen" --visitors "$WORK/visitors.wav" >"$WORK/visitors.txt"
"${QEMU[@]}" "$ARM/tools/voicegen/quorin-voicegen" --visitors "$WORK/visitors-arm64.wav" >/dev/null
cmp -s "$WORK/visitors.wav" "$WORK/visitors-arm64.wav" || fail "quorin-voicegen --visitors writes other samples on arm64"
# "PATH: S s at R samples per second, N visitors", heard once after the title.
round=$(sed -E 's/.*: ([0-9.]+) s .*/\1/' "$WORK/visitors.txt")
visitor_frames=$(awk -v r="$round" 'BEGIN { printf "%d", (3 + r) * 1000 / 51 + 1 }')
# The demo's three cycles, as tools/demo.sh runs them.
demo_frames=$(( (3 + 3 * 18) * 1000 / 51 ))
demo_voice=$SOURCE/examples/voice.wav

step "headless runs: the demo ($demo_frames frames), five visitors ($visitor_frames frames)"
run demo-x86 "$X86" "$demo_frames" "$demo_voice" 18 &
demo=$!
run visitors-x86 "$X86" "$visitor_frames" "$WORK/visitors.wav" 0 &
visitors=$!
wait "$demo" || fail "the demo run on x86-64"
wait "$visitors" || fail "the visitors' run on x86-64"
run demo-arm64 "$ARM" "$demo_frames" "$demo_voice" 18 "${QEMU[@]}" &
demo=$!
run visitors-arm64 "$ARM" "$visitor_frames" "$WORK/visitors.wav" 0 "${QEMU[@]}" &
visitors=$!
wait "$demo" || fail "the demo run under qemu"
wait "$visitors" || fail "the visitors' run under qemu"
same_run demo demo-x86 demo-arm64
same_run visitors visitors-x86 visitors-arm64
visits=$(grep -c "cycle over" "$WORK/visitors-x86/log.txt")
[ "$visits" -eq "$(sed -E 's/.* ([0-9]+) visitors?$/\1/' "$WORK/visitors.txt")" ] ||
    fail "the visitors' run heard $visits visitors, not those of $WORK/visitors.txt"

# The fallbacks: the build sees no SSE2, so the lane steps take their
# generic forms and shading goes pixel by pixel.
step "building the fallbacks for x86-64 (build/generic)"
(cd "$SOURCE" && cmake --preset release -B build/generic -DCMAKE_CXX_FLAGS=-U__SSE2__ -DQUORIN_TESTS=OFF \
    -DQUORIN_BENCH=OFF >"$WORK/configure-generic.log" 2>&1) ||
    { cat "$WORK/configure-generic.log"; fail "configuring build/generic"; }
cmake --build "$SOURCE/build/generic" -j"$JOBS" --target quorin >"$WORK/build-generic.log" 2>&1 ||
    { tail -n 40 "$WORK/build-generic.log"; fail "building build/generic"; }
run demo-generic "$SOURCE/build/generic" "$demo_frames" "$demo_voice" 18
same_run "demo without vector instructions" demo-x86 demo-generic

# --- 6. The arm64 package ----------------------------------------------------

# Each library the programs load, as the package that holds it in the
# sysroot and that package's own lower bound for it (its shlibs file), or its
# version in the sysroot.
depends=()
for soname in $(for p in "${PROGRAMS[@]:0:2}"; do aarch64-linux-gnu-readelf -d "$p"; done |
    sed -n -E 's/.*Shared library: \[(.*)\]/\1/p' | sort -u); do
    deb=$(awk -F'\t' -v name="/$soname" 'substr($2, length($2) - length(name) + 1) == name { print $1; exit }' \
        "$CACHE/files.tsv")
    [ -n "$deb" ] || fail "no package in the sysroot holds $soname"
    package=$(dpkg-deb -f "$deb" Package)
    library=${soname%%.so*}
    number=${soname##*.so.}
    bound=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./shlibs 2>/dev/null |
        awk -v l="$library" -v n="$number" '$1 == l && $2 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }')
    depends+=("${bound:-$package (>= $(dpkg-deb -f "$deb" Version))}")
done
DEPENDS=$(printf '%s\n' "${depends[@]}" | sort -u | paste -s -d, | sed 's/,/, /g')
cmake "$ARM" -DQUORIN_DEB_DEPENDS="$DEPENDS" >/dev/null
rm -rf "$WORK/package-arm64" "$WORK/package-x86"
(cd "$ARM" && cpack -G DEB -B "$WORK/package-arm64" >"$WORK/cpack-arm64.log" 2>&1) ||
    { cat "$WORK/cpack-arm64.log"; fail "cpack for arm64"; }
(cd "$X86" && cpack -G DEB -B "$WORK/package-x86" >"$WORK/cpack-x86.log" 2>&1) ||
    { cat "$WORK/cpack-x86.log"; fail "cpack for x86-64"; }
version=$(sed -n -E 's/^project\(quorin VERSION ([0-9.]+).*/\1/p' "$SOURCE/CMakeLists.txt")
deb_arm=$WORK/package-arm64/quorin_${version}_arm64.deb
deb_x86=$WORK/package-x86/quorin_${version}_amd64.deb
[ -f "$deb_arm" ] || fail "cpack wrote no $(basename "$deb_arm"): $(ls "$WORK/package-arm64")"
[ "$(dpkg-deb -f "$deb_arm" Architecture)" = arm64 ] || fail "$(basename "$deb_arm") is not for arm64"
for field in Package Version Section Maintainer Recommends; do
    [ "$(dpkg-deb -f "$deb_arm" "$field")" = "$(dpkg-deb -f "$deb_x86" "$field")" ] ||
        fail "the packages' $field fields differ"
done
# The same libraries as the x86-64 package, without the architecture's own C library.
names() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -E 's/^ +//; s/ .*//' | sort -u; }
diff <(names "$deb_x86") <(names "$deb_arm") || fail "the packages depend on other libraries"
files() { dpkg-deb -c "$1" | awk '{ print $1, $6 }' | sort -k2; }
diff <(files "$deb_x86") <(files "$deb_arm") || fail "the packages hold other files"
dpkg-deb -x "$deb_arm" "$WORK/unpacked"
for program in quorin quorin-imageserver; do
    aarch64-linux-gnu-readelf -h "$WORK/unpacked/usr/bin/$program" | grep -q "Machine:.*AArch64" ||
        fail "usr/bin/$program is not an arm64 program"
done
"${QEMU[@]}" "$WORK/unpacked/usr/bin/quorin" --version >/dev/null || fail "the packaged quorin does not start"
mkdir -p "$ARM/package"
cp "$deb_arm" "$ARM/package/"
step "$ARM/package/$(basename "$deb_arm"): Depends: $DEPENDS"
step "all passed"
