#!/bin/sh
# Generates a synthetic XHTML 1.0 Strict site: N pages of M links each (pages with
# anchors, an image, a folder with an index file), plus liste.lst naming every page.
# Usage: sh bench/generer_site.sh N M DOSSIER
set -eu
n=${1:-2000}
m=${2:-30}
dossier=${3:-/tmp/marbelune-site}
rm -rf "$dossier"
mkdir -p "$dossier/pages" "$dossier/rubrique"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>\n' > "$dossier/pages/point.svg"
awk -v n="$n" -v m="$m" -v d="$dossier" 'BEGIN {
  srand(17)
  for (i = 0; i < n; i++) {
    f = sprintf("%s/pages/page%d.xhtml", d, i)
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" > f
    printf "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n" > f
    printf "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n" > f
    printf "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr-FR\" lang=\"fr-FR\">\n" > f
    printf "<head><meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=UTF-8\" />\n" > f
    printf "<title>Page %d</title></head>\n<body>\n<h1 id=\"haut\">Page %d</h1>\n", i, i > f
    for (j = 0; j < m; j++) {
      k = (j == 0) ? (i + 1) % n : int(rand() * n)
      if (j % 10 == 9) {
        printf "<p id=\"p%d\"><img src=\"point.svg\" alt=\"\" width=\"8\" height=\"8\" /></p>\n", j > f
      } else if (j % 10 == 8) {
        printf "<p id=\"p%d\"><a href=\"../rubrique/\">Rubrique</a></p>\n", j > f
      } else {
        printf "<p id=\"p%d\">Texte de la page %d, lien vers <a href=\"page%d.xhtml#p%d\">la page %d</a>.</p>\n", j, i, k, (j % 10), k > f
      }
    }
    printf "</body>\n</html>\n" > f
    close(f)
    print "pages/page" i ".xhtml" > (d "/liste.lst")
  }
}'
cp "$dossier/pages/page0.xhtml" "$dossier/rubrique/index.html"
sed -i 's|href="page|href="../pages/page|g; s|src="point|src="../pages/point|g; s|\.\./rubrique/|./|g' "$dossier/rubrique/index.html"
