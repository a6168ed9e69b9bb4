# Shared by the bench scripts (sourced, after `racine` is set): the marbelune-cli under
# test, Debian package installation for the peers, and wall-clock timing.

cli=${MARBELUNE_CLI:-$racine/build/bin/marbelune-cli}
[ -x "$cli" ] || { echo "marbelune-cli introuvable : $cli (MARBELUNE_CLI=...)" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

# Stops unless the local DTD folder lies beside the program.
exiger_dtd_locales() {
  [ -d "$(dirname "$cli")/http" ] || { echo "dossier des DTD locales absent : $(dirname "$cli")/http" >&2; exit 2; }
}

# The peers and the tools come from Debian packages.
installer() {
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "$@" > /dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "$@" > /dev/null
  fi
}

# Wall time of a command in seconds; its output goes to the file given first.
chrono() {
  sortie=$1
  shift
  debut=$(date +%s.%N)
  "$@" > "$sortie" 2>&1 || true
  fin=$(date +%s.%N)
  awk -v a="$debut" -v b="$fin" 'BEGIN { print b - a }'
}
