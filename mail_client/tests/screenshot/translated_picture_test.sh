#!/usr/bin/env bash
# The documentation's picture of Mail shows what a user sees with the settings onboarding leaves:
# the Spanish demonstration message translated by the real plug-in, at the window's own size.
# Usage: translated_picture_test.sh SCREENSHOT_PROGRAM FIRST_SETTINGS_PROGRAM APPLICATIONS_DIR
set -euo pipefail
screenshot=$1 first_settings=$2 applications=$3
if [ ! -f /usr/share/apertium/modes/spa-eng.mode ]; then
    echo "apertium spa-eng missing: skipped"
    exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 700 "$home/home" "$home/data" "$home/config" "$home/run"
export HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen
"$first_settings" >/dev/null
"$screenshot" "$home/mail.png" --applications "$applications" \
    --expect "Translated from Spanish" 2>"$home/log" || {
    grep -v '^default ' "$home/log" >&2
    exit 1
}

# A PNG's width and height are the big-endian words at bytes 16 and 20.
size=$(od -An -tu1 -j16 -N8 "$home/mail.png" |
    awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
if [ "$size" != "1100x700" ]; then
    echo "the picture is $size, the window 1100x700" >&2
    exit 1
fi
