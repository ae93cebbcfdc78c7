#!/usr/bin/env bash
# Cuts the four Onest subsets that the station ships from @fontsource-variable/onest.
# The weight axis is narrowed to the 400-800 the theme uses, and the Cyrillic Extended
# subset is cut down to the Uzbek letters (Ғ ғ Қ қ Ҳ ҳ) so it is small enough to inline.
# Needs Debian's fonttools (apt-get install -y fonttools python3-brotli). The results are
# committed under src/theme/fonts, so a build never needs fonttools.
set -euo pipefail
cd "$(dirname "$0")/.."
src=../node_modules/@fontsource-variable/onest/files
out=src/theme/fonts
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for subset in latin latin-ext cyrillic cyrillic-ext; do
  fonttools varLib.instancer -q "$src/onest-$subset-wght-normal.woff2" wght=400:800 \
    -o "$tmp/$subset.woff2"
done
for subset in latin latin-ext cyrillic; do
  cp "$tmp/$subset.woff2" "$out/Onest-$subset.woff2"
done
pyftsubset "$tmp/cyrillic-ext.woff2" --unicodes="U+0492-0493,U+049A-049B,U+04B2-04B3" \
  --layout-features='*' --flavor=woff2 --output-file="$out/Onest-cyrillic-ext.woff2"
ls -l "$out"
