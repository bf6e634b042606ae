#!/bin/sh
# Renders the face pictures again from Debian's fonts-noto-color-emoji (see README.md).
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/render-faces.cpp" -o "$tmp/render-faces" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render-faces" /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf \
  "$here/faces.tsv" "$here"
