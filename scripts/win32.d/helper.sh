#!/usr/bin/env bash
# Builds the helper service for Windows with mingw-w64: VelquinHelperService.exe in
# build/mingw-helper. Boost and nlohmann come through build/mingw-include (symlinks that
# scripts/win32-check creates), never through /usr/include itself.
#   VELQUIN_CORE_SHA256=<digest of the shipped VelquinCore.exe> scripts/win32.d/helper.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

CXX=x86_64-w64-mingw32-g++-posix
INC="build/mingw-include"
OUT="build/mingw-helper"
mkdir -p "$INC" "$OUT/obj"
[[ -e "$INC/boost" ]] || ln -sfn /usr/include/boost "$INC/boost"
[[ -e "$INC/nlohmann" ]] || ln -sfn /usr/include/nlohmann "$INC/nlohmann"

digest="${VELQUIN_CORE_SHA256:-0000000000000000000000000000000000000000000000000000000000000000}"
if [[ ! "$digest" =~ ^[0-9a-f]{64}$ ]]; then
    echo "helper.sh: VELQUIN_CORE_SHA256 must be 64 lowercase hex digits" >&2
    exit 1
fi
digest_src="$OUT/core_digest.cpp"
printf 'namespace velquin::helper {\nextern const char kCoreSha256[] = "%s";\n}\n' "$digest" >"$digest_src.new"
cmp -s "$digest_src.new" "$digest_src" 2>/dev/null && rm "$digest_src.new" || mv "$digest_src.new" "$digest_src"

FLAGS=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00
       -DWIN32_LEAN_AND_MEAN -I. -isystem "$INC")
sources=(helper/src/service/error.cpp helper/src/service/hub.cpp helper/src/service/peer.cpp
         helper/src/service/windows.cpp helper/src/service/main.cpp
         helper/src/service/win32/os.cpp "$digest_src")

pids=()
objects=()
for src in "${sources[@]}"; do
    obj="$OUT/obj/$(echo "$src" | tr '/' '_').o"
    objects+=("$obj")
    "$CXX" "${FLAGS[@]}" -c "$src" -o "$obj" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
if ((status != 0)); then
    echo "helper.sh: VelquinHelperService.exe does not compile" >&2
    exit 1
fi
# A console program without manifest or version block; the static runtime needs no DLLs.
"$CXX" -o "$OUT/VelquinHelperService.exe" "${objects[@]}" -static -s \
    -lws2_32 -lmswsock -liphlpapi -lbcrypt -ladvapi32 -lshell32
echo "helper.sh: built $OUT/VelquinHelperService.exe"
