#!/bin/sh
# Parses a completion file with its own shell, without running it; exits 77,
# which CTest reports as a skip, when that shell is not installed.
# Usage: syntax_check.sh zsh|fish FILE
shell=$1
file=$2
if ! command -v "$shell" >/dev/null 2>&1; then
  echo "$shell is not installed: $file not checked"
  exit 77
fi
case $shell in
  zsh) exec zsh -n "$file" ;;
  fish) exec fish --no-execute "$file" ;;
  *) echo "syntax_check.sh: no check for $shell" >&2; exit 2 ;;
esac
