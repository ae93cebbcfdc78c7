#!/usr/bin/env bash
# Renders the application icon from tormo.svg at the eight sizes the executable carries, and
# writes icon_group.bin, the icon-group directory that points at icon resources 3 to 10.
# Run by hand after changing the drawing (needs ImageMagick); the outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 20 24 32 40 48 64 256)

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

{
    le16 0; le16 1; le16 ${#sizes[@]}          # reserved, type 1 = icon, image count
    id=3
    for s in "${sizes[@]}"; do
        convert -background none -density 384 tormo.svg -resize "${s}x${s}" "PNG32:tormo-$s.png"
        edge=$((s == 256 ? 0 : s))               # 256 is written as 0 in the directory
        le16 $((edge | edge << 8))                 # width, height
        le16 0                                     # colour count, reserved
        le16 1; le16 32                            # planes, bits per pixel
        le32 "$(stat -c %s "tormo-$s.png")"
        le16 $id
        id=$((id + 1))
    done
} >icon_group.bin
