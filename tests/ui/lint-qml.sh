#!/usr/bin/env bash
# usage: lint-qml.sh <folder> <qmllint> <options file> <file list>, one entry per line in both files.
# One qmllint over the whole module takes about 20 s; batches on every core take a few. One batch a core:
# each start of qmllint costs as much as linting several files.
set -euo pipefail
folder=$1 lint=$2
mapfile -t options < "$3"
cores=$(nproc)
batch=$(( ($(wc -l < "$4") + cores - 1) / cores ))
cd "$folder"
xargs -d '\n' -P "$cores" -n "$batch" "$lint" "${options[@]}" < "$4"
