#!/bin/bash
# prev.sh OUT.png scale files...
out=$1; scale=$2; shift 2
tmp=$(mktemp -d)
i=0
for f in "$@"; do
  i=$((i+1))
  name=$(echo "$f" | sed 's#.*/content/art/##; s#\.svg$##; s#/#_#g')
  rsvg-convert -z $scale "$f" -o $tmp/$(printf %03d $i)_$name.png || echo "FAIL $f"
done
montage $tmp/*.png -background '#6c7a89' -geometry '+6+6' -tile 8x -label '' $out 2>/dev/null || montage $tmp/*.png -background '#6c7a89' -geometry +6+6 -tile 8x $out
rm -rf $tmp
