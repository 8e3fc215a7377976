#!/usr/bin/env bash
# Applies the repository's .clang-format to every C++ source it tracks (`make format`), or with
# --check lists the files it would change and fails (`.ci/run`).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "not formatted: $f"
      bad=1
    fi
  done
  [ "$bad" = 0 ] || { echo "run 'make format' and commit the result"; exit 1; }
else
  clang-format -i "${files[@]}"
fi
