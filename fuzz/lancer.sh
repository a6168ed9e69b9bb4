#!/bin/sh
# Builds the "fuzz" preset, then runs each fuzz target for the given number of
# seconds (600 by default), one after the other, without network. A target runs in
# a child process that is restarted after a crash, so one fault does not end its
# time. New corpus entries, crash files and logs go to build-fuzz/travail/, out of
# git; the seeds committed under fuzz/corpus/ are read, never written.
#   fuzz/lancer.sh [seconds] [target...]      e.g. fuzz/lancer.sh 120 document
set -eu

racine=$(cd "$(dirname "$0")/.." && pwd)
duree=${1:-600}
[ $# -gt 0 ] && shift
cibles=${*:-utilitaires preparer_texte verifier_langue verifier_lien document}

cd "$racine"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

travail=$racine/build-fuzz/travail
# The targets refuse every connection themselves; a network namespace, when the
# system grants one, keeps the whole process off the network as well.
sans_reseau=""
if unshare -rn true 2>/dev/null; then sans_reseau="unshare -rn"; fi

statut=0
for cible in $cibles; do
  corpus=$travail/corpus/$cible
  artefacts=$travail/artefacts/$cible
  mkdir -p "$corpus" "$artefacts" "$travail/tmp"
  echo "== fuzz_$cible : $duree s"
  # The first folder receives the new entries; the committed seeds are only read.
  if ! TMPDIR=$travail/tmp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions=$racine/fuzz/lsan.supp \
      $sans_reseau "$racine/build-fuzz/bin/fuzz_$cible" \
      -max_total_time="$duree" -timeout=30 -rss_limit_mb=2048 \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -artifact_prefix="$artefacts/" "$corpus" "$racine/fuzz/corpus/$cible" \
      >"$travail/journal-$cible.txt" 2>&1; then
    statut=1
  fi
  # The last progress line (executions, coverage, oom/timeout/crash counts), then
  # each kind of fault with its count.
  grep -E '^#[0-9]+: ' "$travail/journal-$cible.txt" | tail -n 1 || true
  grep -hE 'promesse rompue|ERROR: ' "$travail/journal-$cible.txt" |
    sed -E 's/^==[0-9]+== ?//; s/ (on|at) (unknown )?(address|pc) .*//' | sort | uniq -c || true
  if [ -n "$(ls -A "$artefacts")" ]; then
    statut=1
    echo "   fautes : $artefacts/ (journal : $travail/journal-$cible.txt)"
  fi
done
rm -rf "$travail/tmp"
exit $statut
