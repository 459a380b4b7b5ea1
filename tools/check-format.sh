#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what the project's .clang-format makes of it.
# Fix with: git ls-files '*.h' '*.cpp' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
# The tree is formatted by clang-format 14 (Debian 12's); other versions lay a few constructs out
# differently, so that one is preferred when several are installed.
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed (tools/install-deps.sh installs it)"
  exit 1
fi
git ls-files -z '*.h' '*.cpp' | xargs -0 "$format" --dry-run -Werror
echo "check-format: every tracked source is formatted"
