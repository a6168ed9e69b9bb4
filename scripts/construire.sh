#!/bin/sh
# Installs the Debian packages Marbelune needs, then configures and builds it in build/.
# Usage: sh scripts/construire.sh [extra cmake options]
set -eu

PAQUETS="g++ make cmake pkgconf libxml2-dev libxml2-utils libxerces-c-dev libcurl4-openssl-dev \
qt6-base-dev qt6-qpa-plugins libgl-dev libgtest-dev libcpp-httplib-dev w3c-sgml-lib"

racine=$(cd "$(dirname "$0")/.." && pwd)

manquants=""
for paquet in $PAQUETS; do
  dpkg-query -W -f='${Status}' "$paquet" 2>/dev/null | grep -q "install ok installed" ||
    manquants="$manquants $paquet"
done
if [ -n "$manquants" ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $manquants
fi

cmake -S "$racine" -B "$racine/build" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$racine/build" -j2
