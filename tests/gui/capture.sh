#!/bin/sh
# Starts the real window under a virtual X display with a document, waits for its
# run and saves a picture of the window.
#   tests/gui/capture.sh <marbelune executable> [image.png] [document...]
set -eu

ici=$(cd "$(dirname "$0")" && pwd)
exemples=$(cd "$ici/../../examples" && pwd)
programme=${1:?"usage: $0 <marbelune executable> [image.png] [document...]"}
image=${2:-"$PWD/capture.png"}
[ $# -ge 2 ] && shift 2 || shift $#
[ $# -eq 0 ] && set -- "$exemples/valide.xhtml" "$exemples/invalide.xml"

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }
case $image in /*) ;; *) image="$PWD/$image" ;; esac
rm -f "$image"

# The window saves itself once its first run has ended, then closes.
MARBELUNE_CAPTURE="$image" timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$programme" "$@"

[ -s "$image" ] || { echo "no picture was saved" >&2; exit 1; }
echo "$image"
