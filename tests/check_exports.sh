#!/bin/sh
# Lists the dynamic symbols that the library defines and fails when one of
# them is not a TVRA_* export, or when an expected export is missing.
set -eu
lib="$1"
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | sort)
stray=$(printf '%s\n' "$defined" | grep -v '^TVRA_' || true)
if [ -n "$stray" ]; then
  echo "symbols exported besides TVRA_*:"; printf '%s\n' "$stray"; exit 1
fi
for name in TVRA_CreateHandle TVRA_InitializeConversion TVRA_Process TVRA_ReleaseHandle \
    TVRA_CreateCTSHandle TVRA_GetCTSService TVRA_ReleaseCTSTable TVRA_ReleaseCTSHandle; do
  printf '%s\n' "$defined" | grep -qx "$name" || { echo "missing export $name"; exit 1; }
done
printf '%s\n' "$defined"
