#!/usr/bin/env bash
# Builds seqaudit and audits a copy of examples/, so that the example files
# themselves stay as they are and the script can be run again and again. The
# copy is removed at the end: nothing is left in the temporary directory.
# SEQAUDIT names a seqaudit already built, which is then audited with
# instead (the test of this script does so).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/examples

if [[ -n "${SEQAUDIT:-}" ]]; then
  seqaudit=$(realpath -- "${SEQAUDIT}")
else
  cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEQAUDIT_TESTS=OFF > /dev/null
  cmake --build "${build}" --target seqaudit prime_table > /dev/null
  seqaudit=${root}/${build}/seqaudit
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/seqaudit-examples.XXXXXX")
trap 'rm -rf "${work}"' EXIT
cp examples/*.alq "${work}/"
echo "Auditing a copy of examples/ in ${work}"
echo
status=0
(cd "${work}" && "${seqaudit}") || status=$?
echo
echo "Exit status: ${status}"
echo
echo "checklog.txt:"
if [[ -f "${work}/checklog.txt" ]]; then sed 's/^/  /' "${work}/checklog.txt"; fi
echo
echo "The files afterwards:"
for f in examples/*.alq; do
  name=$(basename "${f}")
  if cmp -s "${f}" "${work}/${name}"; then
    echo "  ${name}: unchanged"
  else
    echo "  ${name}: rewritten, $(stat -c %s "${f}") -> $(stat -c %s "${work}/${name}") bytes"
  fi
done
