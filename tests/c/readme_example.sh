#!/bin/sh
# The C program of the README's section "Using it from C", compiled as C99
# and linked as the README says: with the archives, and with the shared
# library.  Both must run and agree on the session key.  lib-dir is the
# build tree's lib/ or an installation's, whose random-byte and declassify
# archives lie in lib/sntrup761avx/.
# usage: readme_example.sh README include-dir lib-dir output-prefix cc [extra flags]
set -eu
readme=$1 include=$2 lib=$3 out=$4 cc=$5 extra=${6:-}
awk '/^## Using it from C/ { section = 1 }
     section && /^```c$/ { code = 1; next }
     code && /^```$/ { exit }
     code' "$readme" > "$out.c"
[ -s "$out.c" ] || { echo "no C block in the README's section \"Using it from C\""; exit 1; }
flags="-std=c99 -Wall -Wextra -pedantic -Werror $extra"
# shellcheck disable=SC2086
"$cc" $flags -I"$include" "$out.c" -L"$lib" -L"$lib/sntrup761avx" -Wl,-Bstatic -lsntrup761avx -lrandombytes_fast -lsntrup761avx \
  -lcrypto_declassify -Wl,-Bdynamic -o "$out-static"
# shellcheck disable=SC2086
"$cc" $flags -I"$include" "$out.c" -L"$lib" -Wl,-rpath,"$lib" -lsntrup761avx -o "$out-shared"
"$out-static"
"$out-shared"
