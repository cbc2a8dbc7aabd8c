#!/usr/bin/env bash
# Runs the README check (readme_check.py) on the source tree, which must pass, then on copies of
# the files it reads with one fault each, which it must name: a link to no file, a link to no
# heading, a .ci/run that runs another command than the README's, a README demo command that is
# not the demo, and a README that grew to 200 lines.
# Usage: readme_check_test.sh SOURCE_DIR
set -uo pipefail
root=${1:?usage: $0 SOURCE_DIR}
check=$(dirname "$0")/readme_check.py
failures=0
out=$(python3 "$check" "$root" 2>&1) || { echo "FAIL: the README check fails on the source tree:"; echo "$out"; exit 1; }
echo "PASS: the source tree ($out)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/readme-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fresh() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/scripts" "$scratch/tree/.ci" "$scratch/tree/sim"
  cp "$root/README.md" "$scratch/tree/" && cp -r "$root/docs" "$scratch/tree/" && cp "$root/.ci/run" "$scratch/tree/.ci/" &&
    cp "$root/sim/README.md" "$scratch/tree/sim/" && cp -p "$root/scripts/"*.sh "$root/scripts/ctest-skips.py" "$scratch/tree/scripts/"
}
# Each case: name | shell commands run in the copy | a text the check must print.
cases=(
  "a link to no file|sed -i 's#(docs/setup.md)#(docs/installing.md)#' README.md|the link docs/installing.md leads to no file"
  "a link to no heading|sed -i 's/emulator.md.the-demo/emulator.md#the-show/' docs/files.md|leads to no heading of docs/emulator.md"
  "a .ci/run that runs another command|printf '#!/usr/bin/env bash\\nexec bash scripts/run-tests.sh\\n' >.ci/run|but .ci/run runs 'scripts/run-tests.sh'"
  "a demo command that is not the demo|sed -i 's#^      scripts/run-demo.sh\$#      scripts/demo.sh#' README.md|the README's demo command is 'scripts/demo.sh'"
  "a README of 200 lines|for i in \$(seq 200); do echo; done >>README.md|not under 200"
  "no reasons a test may be skipped for|sed -i 's/^- \`/* \`/' docs/testing.md|lists no reason"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name commands text <<<"$c"
  fresh || { echo "cannot copy the files the check reads"; exit 1; }
  (cd "$scratch/tree" && eval "$commands") || { echo "FAIL: cannot make $name"; failures=$((failures + 1)); continue; }
  out=$(python3 "$check" "$scratch/tree" 2>&1)
  code=$?
  if ((code == 0)) || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $name: the check exited $code and should have said \"$text\"; it said:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "PASS: $name"
  fi
done
((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all cases passed"
