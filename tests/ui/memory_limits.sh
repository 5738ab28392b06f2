#!/usr/bin/env bash
# Runs one of the window's big operations under a ladder of address-space limits, from too little
# to start up to enough to finish, and fails when any run ends in anything but the result, the
# "Out of memory." box with both memos as they were, or too little room to begin with.
#   memory_limits.sh PROBE encode|decode|paste|encode-file [LOWEST_MEGABYTES]
set -uo pipefail
probe=$1
operation=$2
lowest=${3:-550}
characters=20000000
failed=0
for megabytes in $(seq "$lowest" 50 1150); do
  outcome=$(prlimit --as=$((megabytes * 1000000)) "$probe" "$operation" "$characters" 2>/dev/null)
  status=$?
  echo "$operation of $characters characters under ${megabytes} MB: ${outcome:-nothing} (exit $status)"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"
