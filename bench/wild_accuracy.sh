#!/bin/sh
# How many real firmware files of the wild collection bildquelle-cli renders right without
# options. The collection lives outside the repository (BQ_WILD, default /work/shared/wild):
# its manifest.tsv names per row the file, its origin (repository, path, commit), the array,
# the expected picture (made without Bildquelle: the compiled array's bytes decoded by
# ImageMagick) and how that was made. Each file is rendered with `render FILE OUT.png` and
# compared with the expected picture pixel by pixel, within one level a channel (other
# JPEG decoders round differently), fully transparent pixels alike whatever their colour.
# Prints a table and the count; skips (exit 0) when the collection is absent.
# Usage: bench/wild_accuracy.sh [path/to/bildquelle-cli]
set -eu
cli=$(realpath "${1:-build/cli/bildquelle-cli}")
wild=${BQ_WILD:-/work/shared/wild}
manifest=$wild/manifest.tsv
if [ ! -f "$manifest" ]; then
  echo "wild_accuracy: no collection at $wild (set BQ_WILD); skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

total=0; right=0
printf '%-40s %-11s %-11s %-9s %s\n' file expected rendered differing result
# The header row names the columns; the rows are file, repository, path, commit, array,
# expected, method.
while IFS="$(printf '\t')" read -r file repository path commit array expected method; do
  [ "$file" = file ] && continue
  total=$((total + 1))
  want=$(identify -format '%wx%h' "$wild/$expected[0]" 2>/dev/null || echo "-")
  got="-"; differing="-"; result="unreadable"
  if "$cli" render "$wild/$file" "$work/out.png" 2>"$work/err" >/dev/null; then
    got=$(identify -format '%wx%h' "$work/out.png")
    result="other size"
    if [ "$got" = "$want" ]; then
      # Absolute error count: pixels differing by more than one level in a channel
      # (1/255 of the range, with some room for the distance over three channels).
      differing=$(compare -fuzz 0.7% -metric AE "$wild/$expected[0]" "$work/out.png" null: 2>&1 || true)
      result="wrong"
      if [ "$differing" = 0 ]; then
        result="right"
        right=$((right + 1))
      fi
    fi
  else
    result="unreadable: $(head -c 60 "$work/err")"
  fi
  printf '%-40s %-11s %-11s %-9s %s\n' "$file" "$want" "$got" "$differing" "$result"
done <"$manifest"
echo "wild_accuracy: $right of $total files rendered as expected"
