#!/bin/sh
# The synthetic site's internal links and anchors checked from pages/page0.xhtml by
# Debian's linkchecker (anchor check on, file:// URL, default threads, no external
# links) and by marbelune-cli --recursif, which also validates every page against its
# DTD, in one run. Prints a table: peer, seconds, pages per second, ratio of times.
# Usage: sh bench/linkchecker.sh [N pages] [M links]   (build first: build/bin, or MARBELUNE_CLI=...)
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
. "$racine/bench/commun.sh"
n=${1:-2000}
m=${2:-30}
exiger_dtd_locales

command -v linkchecker > /dev/null || installer linkchecker

site=$(mktemp -d /tmp/marbelune-linkchecker.XXXXXX)
trap 'rm -rf "$site"' EXIT
sh "$racine/bench/generer_site.sh" "$n" "$m" "$site/site"
# Run as root, linkchecker drops its privileges to "nobody", who must read the site.
chmod -R a+rX "$site"
printf '[AnchorCheck]\n' > "$site/linkcheckerrc"

# linkchecker's MIME table is Python's built-in one, which lacks ".xhtml": it would take
# the start page for application/octet-stream and read none of its links. The type
# that /etc/mime.types gives to ".xhtml" is registered before it starts; nothing else
# of linkchecker is changed.
linkchecker_xhtml() {
  /usr/bin/python3 -c '
import sys
from linkcheck import mimeutil
mimeutil.add_mimetype(mimeutil.mimedb, "application/xhtml+xml", ".xhtml")
from linkcheck.command.linkchecker import linkchecker
sys.argv[0] = "linkchecker"
sys.exit(linkchecker())
' "$@"
}

echo "Site : $n pages de $m liens ($site/site)"
echo "Charge moyenne avant (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"

t_lc=$(chrono "$site/linkchecker.txt" linkchecker_xhtml -f "$site/linkcheckerrc" --no-warnings \
  --no-status "file://$site/site/pages/page0.xhtml")
t_mb=$(chrono "$site/marbelune.txt" "$cli" --dtd-locales --recursif "$site/site/pages/page0.xhtml")

echo "Charge moyenne après (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"
echo "linkchecker : $(grep -E '^That.s it' "$site/linkchecker.txt" || echo 'pas de bilan')"
echo "marbelune-cli : $(tail -n 1 "$site/marbelune.txt")"
echo
# ratio: the peer's time over marbelune-cli's (above 1: slower than marbelune-cli).
printf '%-34s %9s %9s %7s\n' outil secondes pages/s ratio
awk -v t="$t_mb" -v n="$n" 'BEGIN { printf "%-34s %9.2f %9.1f %7.2f\n", "marbelune-cli (validation + liens)", t, n / t, 1 }'
awk -v t="$t_lc" -v r="$t_mb" -v n="$n" 'BEGIN { printf "%-34s %9.2f %9.1f %7.2f\n", "linkchecker (liens + ancres)", t, n / t, t / r }'
