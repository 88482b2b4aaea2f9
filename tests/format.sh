#!/bin/sh
# Checks that every C++ file of ours is laid out as .clang-format says.
set -eu
cd "$1"
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print | sort |
    xargs clang-format --dry-run -Werror
