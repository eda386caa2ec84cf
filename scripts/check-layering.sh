#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The folders, bottom to top:
#   core < platform < settings < records < capture < reports < editing < app
# A file may include its own folder and the folders below it, never one above.
#   check-layering.sh [SRC_DIR]
set -uo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}
layers=(core platform settings records capture reports editing app)

# Bash alone, no command per include line: on a busy machine every subshell costs tens of
# milliseconds, and there are hundreds of lines.
declare -A rank
for i in "${!layers[@]}"; do
  rank[${layers[i]}]=$i
done
include_pattern='#[[:space:]]*include[[:space:]]+"([a-z_]+)/'

status=0
for folder in "${layers[@]}"; do
  [[ -d $src/$folder ]] || continue
  own=${rank[$folder]}
  while IFS=: read -r file line text; do
    [[ $text =~ $include_pattern ]] || continue
    target=${BASH_REMATCH[1]}
    target_rank=${rank[$target]:--1}
    if ((target_rank > own)); then
      echo "${file#"$src"/}:$line: $folder includes $target, which lies above it: $text"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$src/$folder" \
             --include='*.h' --include='*.cpp')
done
if ((status == 0)); then
  echo "layering: no folder includes one above it"
fi
exit $status
