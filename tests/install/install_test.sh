#!/bin/sh
# Installs the build into a temporary prefix and runs the installed program from another folder:
#   install_test.sh BUILD_DIR CMAKE GENERATED_AUDIO(ON|OFF)
# It must find its assets from bin/ alone, write nothing beside itself, and the desktop files must
# pass their validators (when those are installed). A build without generated audio installs no
# loops: missing clips are then expected, every other missing file is still a failure.
set -u
build=$1
cmake=$2
audio=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qdj-install-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "cmake --install"
}

id=example.quorvix.dj
for f in bin/quorvix-dj share/quorvix-dj/GameSoundsInfo.json share/quorvix-dj/sprites/app_icon.svg \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256 512; do
    [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "no ${size}x${size} icon"
done
if [ -d "$build/man" ]; then
    [ -s "$prefix/share/man/man1/quorvix-dj.1.gz" ] || fail "no manual page"
fi

"$prefix/bin/quorvix-dj" --version | grep -q '^quorvix-dj [0-9]' || fail "--version"

# From another folder, with its own data folder: the assets come from the prefix.
mkdir -p "$work/elsewhere"
find "$prefix" | sort >"$work/before.txt"
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=none \
    "$prefix/bin/quorvix-dj" --headless --frames 10) >"$work/run.txt" 2>&1 || {
    cat "$work/run.txt"
    fail "the installed program did not run"
}
# The play screen reads the catalogue, the sprites and the loops.
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=none \
    "$prefix/bin/quorvix-dj" --headless --frames 30 --scene 2) >>"$work/run.txt" 2>&1 || {
    cat "$work/run.txt"
    fail "the installed program did not run the play screen"
}
find "$prefix" | sort >"$work/after.txt"
cmp -s "$work/before.txt" "$work/after.txt" || fail "the program wrote into its install prefix"
log=$work/xdg/quorvix-dj/quorvix-dj.log
[ -f "$log" ] || fail "no log in the XDG data folder"
grep -q "assets $prefix/share/quorvix-dj" "$log" || {
    cat "$log"
    fail "the installed program did not use the installed assets"
}
missing=$(grep -E "error: .*(not found|no catalogue|cannot)" "$log")
[ "$audio" = "ON" ] || missing=$(printf '%s\n' "$missing" | grep -v -i "clip" || true)
if [ -n "$missing" ]; then
    printf '%s\n' "$missing"
    fail "the installed program misses files"
fi
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into its working folder"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
else
    echo "note: desktop-file-validate is not installed; the desktop entry was not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
else
    echo "note: appstreamcli is not installed; the AppStream metadata was not validated"
fi
echo "installed program runs from $prefix"
