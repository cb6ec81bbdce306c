#!/usr/bin/env bash
# Mail's message pane on a real display, as a reader sees it, read from the screen by the stepping
# measurement (mail_client/bench/stepping/): on X11 (Xvfb with openbox) a window laid over Mail as
# a key comes leaves nothing of itself in the pane (once the X server has shown what lay beneath,
# which a busy machine may delay in one trial); on Wayland (weston nested in Xvfb, Mail on Qt's
# Wayland platform) stepping never blanks the header, and on both no capture shows a body under
# another message's header. Skipped (77) where the display servers or the measurement's Python
# modules are not installed (scripts/setup installs them).
#
#     pane_on_a_real_display_test.sh BUILD_DIR MAILBOX_SOURCES
set -euo pipefail
build="$1"
sources="$2"
here="$(cd "$(dirname "$0")/../bench/stepping" && pwd)"

for program in Xvfb openbox weston taskset; do
    command -v "$program" >/dev/null || { echo "skipped: no $program"; exit 77; }
done
[ -n "$(find /usr/lib -name 'libqwayland-generic.so' -print -quit 2>/dev/null)" ] ||
    { echo "skipped: no Qt Wayland platform"; exit 77; }
/usr/bin/python3 -c 'import Xlib, numpy' 2>/dev/null || { echo "skipped: no python3-xlib"; exit 77; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cpus="0-$(($(nproc) - 1))"
measure=(/usr/bin/python3 "$here/run_stepping.py")
common=(--build "$build" --out "$out" --count 160 --cpus "$cpus" --corpus "$sources" --check)

status=0
"${measure[@]}" overlay "${common[@]}" --display 17 --repeats 4 --name overlay >/dev/null ||
    status=1
"${measure[@]}" step "${common[@]}" --backend wayland --display 18 --pace 0.4 --duration 12 \
    --name wayland >/dev/null || status=1
if [ "$status" -ne 0 ]; then
    for log in "$out"/*/mail.log; do
        [ -f "$log" ] && { echo "== $log"; tail -20 "$log"; }
    done
fi
exit "$status"
