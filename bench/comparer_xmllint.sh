#!/bin/sh
# Grammatical validation of a synthetic site: marbelune-cli --sans-semantique against
# xmllint --noout --valid on the same files, in one run; prints both times and the ratio.
# Usage: sh bench/comparer_xmllint.sh [N pages] [M links]   (build first: build/bin)
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
. "$racine/bench/commun.sh"
n=${1:-2000}
m=${2:-30}
site=$(mktemp -d /tmp/marbelune-bench.XXXXXX)
trap 'rm -rf "$site"' EXIT
sh "$racine/bench/generer_site.sh" "$n" "$m" "$site"

command -v xmllint > /dev/null || { echo "xmllint manque : apt-get install libxml2-utils" >&2; exit 1; }

t_xmllint=$(chrono /dev/null sh -c "cd '$site' && xmllint --noout --valid pages/*.xhtml")
for analyseur in $("$cli" --help | sed -n 's/.*analyseur XML : //p' | tr ',' ' '); do
  t=$(chrono /dev/null "$cli" --sans-semantique --analyseur "$analyseur" "$site/liste.lst")
  awk -v nom="marbelune-cli ($analyseur)" -v t="$t" -v r="$t_xmllint" -v n="$n" \
    'BEGIN { printf "%-28s %8.2f s  %6.2f ms/page  xmllint/marbelune = %5.2f\n", nom, t, 1000 * t / n, r / t }'
done
awk -v t="$t_xmllint" -v n="$n" \
  'BEGIN { printf "%-28s %8.2f s  %6.2f ms/page\n", "xmllint --noout --valid", t, 1000 * t / n }'
