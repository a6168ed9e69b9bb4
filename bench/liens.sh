#!/bin/sh
# Link verification on a synthetic site: marbelune-cli --recursif from pages/page0.xhtml
# ("Sémantique" and "DTD locales" on), without and with --cache. Prints pages per second
# and parses per page, read from the run's trace (debug.txt: one "LoadFromFile" line per
# text read for a parse), and checks from the same trace that every page was validated
# once and every link target examined once.
# Usage: sh bench/liens.sh [N pages] [M links]   (build first: build/bin, or MARBELUNE_CLI=...)
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
. "$racine/bench/commun.sh"
n=${1:-2000}
m=${2:-30}
programme=$(cd "$(dirname "$cli")" && pwd)
[ -d "$programme/http" ] || { echo "dossier des DTD locales absent : $programme/http" >&2; exit 2; }
trace="$programme/debug.txt"

site=$(mktemp -d /tmp/marbelune-liens.XXXXXX)
trap 'rm -rf "$site"' EXIT
sh "$racine/bench/generer_site.sh" "$n" "$m" "$site"

echo "Site : $n pages de $m liens ($site)"
echo "Charge moyenne avant (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %9s %9s %14s %9s %9s %16s %16s\n' configuration secondes pages/s analyses/page \
  max/page validées "validées 1 fois" "examinées 1 fois"

echec=0
for configuration in "sans cache" "avec --cache"; do
  options="--dtd-locales --recursif"
  maximum=2
  if [ "$configuration" = "avec --cache" ]; then options="$options --cache"; maximum=1; fi
  rm -f "$trace"
  debut=$(date +%s.%N)
  # shellcheck disable=SC2086
  "$cli" $options "$site/pages/page0.xhtml" > "$site/rapport.txt" 2>&1 || true
  fin=$(date +%s.%N)
  resume=$(tail -n 1 "$site/rapport.txt")

  # The trace: a document's line (the queue's head) opens each document, 79 "-" close
  # it; the document's own "FileExists TRUE" line follows its head; every other
  # FileExists or DirectoryExists line is an examination of a link target.
  tr -d '\r' < "$trace" | awk -v n="$n" -v site="$site" -v debut="$debut" -v fin="$fin" \
    -v nom="$configuration" -v maximum="$maximum" -v resume="$resume" '
    BEGIN { sep = sprintf("%79s", ""); gsub(/ /, "-", sep); tete = 1 }
    {
      if ($0 == sep) { tete = 1; next }
      if (tete) { doc = $0; valide[doc]++; validations++; tete = 0; propre = 1; next }
      mot = substr($0, 1, 22); sujet = substr($0, 23)
      if (propre && mot == "FileExists TRUE       " && sujet == doc) { propre = 0; next }
      propre = 0
      if (mot == "LoadFromFile          ") { analyses[sujet]++; total++ }
      else if (mot ~ /^(FileExists|DirectoryExists) /) {
        cible = sujet; sub(/ \(index\.html .*$/, "", cible); examen[cible]++
      }
    }
    END {
      t = fin - debut
      distincts = 0; doubles = 0
      for (d in valide) { distincts++; if (valide[d] > 1) doubles++ }
      manquantes = 0
      for (i = 0; i < n; i++) if (!((site "/pages/page" i ".xhtml") in valide)) manquantes++
      max = 0; for (a in analyses) if (analyses[a] > max) max = analyses[a]
      cibles = 0; reexamens = 0
      for (c in examen) { cibles++; if (examen[c] > 1) reexamens++ }
      unefois = (doubles == 0 && manquantes == 0) ? "oui" : "NON"
      examinees = (reexamens == 0) ? "oui" : "NON"
      printf "%-14s %9.2f %9.1f %14.4f %9d %9d %16s %16s\n", nom, t, validations / t, \
        total / validations, max, validations, unefois, examinees
      if (max > maximum) printf "  objectif non atteint : une page analysée %d fois (au plus %d attendu)\n", max, maximum
      if (doubles > 0) printf "  %d pages validées plusieurs fois\n", doubles
      if (manquantes > 0) printf "  %d pages jamais validées\n", manquantes
      if (reexamens > 0) printf "  %d cibles examinées plusieurs fois\n", reexamens
      printf "  %d cibles examinées ; résumé : %s\n", cibles, resume
      exit (unefois == "oui" && examinees == "oui") ? 0 : 1
    }' || echec=1
done
echo "Charge moyenne après (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"
exit $echec
