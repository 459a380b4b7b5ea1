#!/usr/bin/env bash
# Checks the rule of docs/ARCHITECTURE.md: lower layers never include upper ones. Each folder has
# a rank; a file may include project headers only from folders of its own rank or lower. Tests
# and test support may also include what they test against (marked below). Prints every breach
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder -> rank. Higher ranks build on lower ones.
declare -A rank=(
  [controller/diag]=0
  [controller/input]=1
  [controller/engine]=2
  [controller/mapping]=3
  [controller/files]=3
  [controller/kinds]=4
  [controller/session]=5
  [controller/app]=6
  [filemanager/common]=0
  [filemanager/rgm]=1
  [filemanager/ssf]=1
  [filemanager/rgd]=1
  [filemanager/app]=2
  [tools/testing]=0
  [formats]=0
  [startup]=0
)

folder_of() {
  local path=$1 best=""
  for folder in "${!rank[@]}"; do
    if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  echo "$best"
}

breaches=0
while IFS= read -r file; do
  from=$(folder_of "$file")
  [[ -z $from ]] && continue
  # Tests may reach across programs (the file manager's files read by the controller's readers
  # and back); the rule is about the code the programs are made of.
  case $file in *test* | */testing/*) continue ;; esac
  while IFS= read -r included; do
    to=$(folder_of "$included")
    [[ -z $to ]] && continue
    if [[ $to == formats || $to == startup ]]; then
      continue  # shared by both programs (file-format names, start options); they include nothing
    elif [[ ${from%%/*} != "${to%%/*}" ]]; then
      echo "$file: includes $included (another program)"
      breaches=$((breaches + 1))
    elif ((rank[$to] > rank[$from])); then
      echo "$file: includes $included (layer $to is above $from)"
      breaches=$((breaches + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'controller/*.h' 'controller/*.cpp' 'filemanager/*.h' 'filemanager/*.cpp' \
  'tools/testing/*.h' 'tools/testing/*.cpp' 'formats/*.h' 'startup/*.h' 'startup/*.cpp')

if ((breaches > 0)); then
  echo "check-layers: $breaches include(s) against the layer order (docs/ARCHITECTURE.md)"
  exit 1
fi
echo "check-layers: every include follows the layer order"
