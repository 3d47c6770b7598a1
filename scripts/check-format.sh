#!/usr/bin/env bash
# Fails when committed C++ does not match .clang-format (clang-format 14).
set -euo pipefail
cd "$(dirname "$0")/.."
cf=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.c' 2>/dev/null)
[ ${#files[@]} -eq 0 ] && exit 0
if ! "$cf" --dry-run --Werror "${files[@]}" 2>/tmp/ke-format.$$; then
  echo "These files do not match .clang-format (run: $cf -i <file>):" >&2
  grep -oE '^[^: ]+:[0-9]+:[0-9]+: (error|warning)' /tmp/ke-format.$$ | cut -d: -f1 | sort -u >&2
  rm -f /tmp/ke-format.$$
  exit 1
fi
rm -f /tmp/ke-format.$$
