#!/usr/bin/env bash
# usage: lint-qml.sh <folder> <qmllint> <options file> <file list>, one entry per line in both files.
# One qmllint over the whole module takes about 20 s; batches on every core take a few.
set -euo pipefail
folder=$1 lint=$2
mapfile -t options < "$3"
cd "$folder"
xargs -d '\n' -P "$(nproc)" -n 6 "$lint" "${options[@]}" < "$4"
