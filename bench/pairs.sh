#!/bin/sh
# Marbelune against its peers, side by side on the same generated sites, in one run:
# full run vs linkchecker and checklink, peak memory, HTTP requests and connections, start-up.
# Usage: sh bench/pairs.sh [N pages] [N large] [N served]   (defaults 2000 20000 200; MARBELUNE_CLI=...)
set -eu
racine=$(cd "$(dirname "$0")/.." && pwd)
. "$racine/bench/commun.sh"
n=${1:-2000}
n_grand=${2:-20000}
n_http=${3:-200}
m=30
exiger_dtd_locales

command -v linkchecker > /dev/null || installer linkchecker
command -v checklink > /dev/null || installer w3c-linkchecker
command -v busybox > /dev/null || installer busybox
[ -x /usr/bin/time ] || installer time
perl -MHTTP::Daemon -e 1 2> /dev/null || installer libhttp-daemon-perl

tmp=$(mktemp -d /tmp/marbelune-pairs.XXXXXX)
serveur=""
arreter() { if [ -n "$serveur" ]; then kill "$serveur" 2> /dev/null || true; wait "$serveur" 2> /dev/null || true; serveur=""; fi; }
trap 'arreter; rm -rf "$tmp"' EXIT
chmod a+rx "$tmp"

# A free port on the loopback interface.
port_libre() {
  perl -MIO::Socket::INET -e 'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)->sockport, "\n"'
}

# Waits until something listens on 127.0.0.1:$1.
attendre_port() {
  i=0
  until perl -MIO::Socket::INET -e 'exit(IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $ARGV[0]) ? 0 : 1)' "$1"; do
    i=$((i + 1)); [ $i -lt 50 ] || { echo "le serveur ne répond pas sur le port $1" >&2; exit 2; }
    sleep 0.1
  done
}

# Peak resident memory in kilobytes of a full run over the site given.
memoire() {
  /usr/bin/time -v -o "$tmp/time.txt" "$cli" --dtd-locales --recursif "$1/pages/page0.xhtml" > "$tmp/memoire.txt" 2>&1 || true
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/time.txt"
}

# Median wall time in milliseconds of 20 runs of a command.
mediane() {
  for _ in $(seq 20); do
    debut=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    fin=$(date +%s.%N)
    awk -v a="$debut" -v b="$fin" 'BEGIN { printf "%.3f\n", 1000 * (b - a) }'
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", (v[10] + v[11]) / 2 }'
}

lignes="$tmp/tableau.txt"
: > "$lignes"
ligne() { printf '%-50s %12s %8s   %s\n' "$1" "$2" "$3" "$4" >> "$lignes"; }

echo "Machine : $(nproc) cœurs, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
echo "Sites : $n pages, $n_grand pages, $n_http pages servies ; $m liens par page ($tmp)"
echo "Charge moyenne avant (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"

# 2a. Full run against linkchecker with its anchor check: bench/linkchecker.sh runs both
# on its own copy of the same site and prints their times.
MARBELUNE_CLI="$cli" sh "$racine/bench/linkchecker.sh" "$n" "$m" > "$tmp/linkchecker.txt" 2>&1 || true
t_mb=$(sed -n 's/^marbelune-cli (validation + liens) *\([0-9.]*\).*/\1/p' "$tmp/linkchecker.txt")
t_lc=$(sed -n 's/^linkchecker (liens + ancres) *\([0-9.]*\).*/\1/p' "$tmp/linkchecker.txt")
if [ -n "$t_mb" ] && [ -n "$t_lc" ]; then
  ligne "marbelune-cli --recursif, $n pages (s)" "$t_mb" "1.00" ""
  ligne "linkchecker + ancres, $n pages (s)" "$t_lc" "$(awk -v a="$t_lc" -v b="$t_mb" 'BEGIN { printf "%.2f", a / b }')" "objectif ≥ 10"
else
  ligne "linkchecker (bench/linkchecker.sh a échoué)" "-" "-" "voir ci-dessous"
  cat "$tmp/linkchecker.txt"
fi

# 2b. The W3C Link Checker over a served subset. checklink refuses a delay under one
# second between requests; a copy of it with that floor lowered to 0 is run, nothing
# else changed, so that --sleep 0 is honoured; the DTD addresses on w3.org are left out
# (only the loopback server is contacted). busybox httpd logs one line per request.
sh "$racine/bench/generer_site.sh" "$n_http" "$m" "$tmp/servi"
chmod -R a+rX "$tmp/servi"
sed 's/(\$Opts{Sleep_Time} || 0) < 1/($Opts{Sleep_Time} || 0) < 0/' "$(command -v checklink)" > "$tmp/checklink"
chmod +x "$tmp/checklink"
# Debian's configuration forbids private addresses, the loopback server's among them.
printf 'Allow_Private_IPs = 1\n' > "$tmp/checklink.conf"
printf '.xhtml:application/xhtml+xml\n.svg:image/svg+xml\n' > "$tmp/httpd.conf"
port=$(port_libre)
busybox httpd -f -vv -p "127.0.0.1:$port" -h "$tmp/servi" -c "$tmp/httpd.conf" 2> "$tmp/busybox.log" &
serveur=$!
attendre_port "$port"
depart="http://127.0.0.1:$port/pages/page0.xhtml"
t_cl=$(chrono "$tmp/checklink.txt" env W3C_CHECKLINK_CFG="$tmp/checklink.conf" "$tmp/checklink" --quiet --recursive --sleep 0 \
  --exclude '^https?://www\.w3\.org/' "$depart")
r_cl=$(grep -c ' url:' "$tmp/busybox.log" || true)
t_mh=$(chrono "$tmp/marbelune-http.txt" "$cli" --dtd-locales --recursif --liens-http "$depart")
arreter
ligne "marbelune-cli --recursif --liens-http, $n_http pages (s)" "$(awk -v t="$t_mh" 'BEGIN { printf "%.2f", t }')" "1.00" "busybox httpd"
ligne "checklink -r --sleep 0, $n_http pages (s)" "$(awk -v t="$t_cl" 'BEGIN { printf "%.2f", t }')" "$(awk -v a="$t_cl" -v b="$t_mh" 'BEGIN { printf "%.2f", a / b }')" "objectif > 1"

# 3. Peak resident memory of the full run, without --cache.
sh "$racine/bench/generer_site.sh" "$n" "$m" "$tmp/petit"
sh "$racine/bench/generer_site.sh" "$n_grand" "$m" "$tmp/grand"
k_petit=$(memoire "$tmp/petit")
resume_petit=$(tail -n 1 "$tmp/memoire.txt")
k_grand=$(memoire "$tmp/grand")
resume_grand=$(tail -n 1 "$tmp/memoire.txt")
ligne "mémoire de pointe, $n pages (Mo)" "$(awk -v k="$k_petit" 'BEGIN { printf "%.1f", k / 1024 }')" "1.00" ""
ligne "mémoire de pointe, $n_grand pages (Mo)" "$(awk -v k="$k_grand" 'BEGIN { printf "%.1f", k / 1024 }')" \
  "$(awk -v a="$k_grand" -v b="$k_petit" 'BEGIN { printf "%.2f", a / b }')" "objectif < 5"
rm -rf "$tmp/petit" "$tmp/grand"

# 4. Requests and connections over HTTP. busybox httpd closes every connection, so the
# subset is served here by a small keep-alive server (Perl's HTTP::Daemon) that logs
# each request with the number of the connection that carried it.
cat > "$tmp/serveur.pl" << 'FIN'
use strict; use warnings; use HTTP::Daemon; use IO::Handle;
my ($racine, $journal, $fichier_port) = @ARGV;
my $d = HTTP::Daemon->new(LocalAddr => '127.0.0.1', LocalPort => 0, ReuseAddr => 1) or die "écoute impossible";
open(my $p, '>', $fichier_port) or die; print $p $d->sockport, "\n"; close $p;
open(my $j, '>', $journal) or die; $j->autoflush(1);
my $connexion = 0;
while (my $c = $d->accept) {
  $connexion++;
  $c->timeout(10);
  while (my $r = $c->get_request) {
    my $chemin = $r->uri->path;
    print $j "$connexion ", $r->method, " $chemin\n";
    $chemin .= 'index.html' if $chemin =~ m{/$};
    if ($chemin =~ m{\.\.}) { $c->send_error(403); next; }
    $c->send_file_response("$racine$chemin");
  }
  $c->close;
}
FIN
rm -f "$tmp/port"
perl "$tmp/serveur.pl" "$tmp/servi" "$tmp/requetes.log" "$tmp/port" &
serveur=$!
i=0; until [ -s "$tmp/port" ]; do i=$((i + 1)); [ $i -lt 50 ] || exit 2; sleep 0.1; done
port=$(cat "$tmp/port")
attendre_port "$port"
"$cli" --dtd-locales --recursif --liens-http "http://127.0.0.1:$port/pages/page0.xhtml" > "$tmp/marbelune-http2.txt" 2>&1 || true
arreter
requetes=$(wc -l < "$tmp/requetes.log")
connexions=$(cut -d' ' -f1 "$tmp/requetes.log" | sort -u | wc -l)
doubles=$(cut -d' ' -f2- "$tmp/requetes.log" | sort | uniq -d | wc -l)
get=$(grep -c ' GET ' "$tmp/requetes.log" || true)
head=$(grep -c ' HEAD ' "$tmp/requetes.log" || true)
ligne "requêtes HTTP par page, $n_http pages" "$(awk -v r="$requetes" -v n="$n_http" 'BEGIN { printf "%.2f", r / n }')" "-" \
  "$requetes requêtes ($get GET, $head HEAD), $doubles demandées plus d'une fois"
ligne "connexions TCP (serveur keep-alive)" "$connexions" \
  "$(awk -v r="$requetes" -v c="$connexions" 'BEGIN { printf "%.1f", (c > 0) ? r / c : 0 }')" "requêtes par connexion"

# 5. Start-up.
ligne "marbelune-cli --version, médiane de 20 (ms)" "$(mediane "$cli" --version)" "-" "objectif < 50"
ligne "marbelune-cli examples/note.xml, médiane de 20 (ms)" "$(mediane "$cli" "$racine/examples/note.xml")" "-" "objectif < 50"

echo "Charge moyenne après (1, 5, 15 min) : $(cut -d' ' -f1-3 /proc/loadavg)"
grep -E '^(linkchecker|marbelune-cli) : ' "$tmp/linkchecker.txt" || true
echo "marbelune-cli ($n pages) : $resume_petit"
echo "marbelune-cli ($n_grand pages) : $resume_grand"
echo "marbelune-cli (http, busybox) : $(tail -n 1 "$tmp/marbelune-http.txt")"
echo "marbelune-cli (http, keep-alive) : $(tail -n 1 "$tmp/marbelune-http2.txt")"
echo "checklink (busybox) : $r_cl requêtes ; $(grep -c '^  Code:' "$tmp/checklink.txt" || true) liens signalés"
echo "marbelune-cli (busybox) : $(( $(grep -c ' url:' "$tmp/busybox.log" || true) - r_cl )) requêtes"
echo
# ratio: the peer's figure over marbelune-cli's (times), or large over small (memory).
printf '%-50s %12s %8s   %s\n' pair chiffre ratio remarque
cat "$lignes"
