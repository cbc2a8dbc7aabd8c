#!/usr/bin/env python3
"""Judges the tests a ctest run did not run, for scripts/ctest-suite.sh.

Usage: ctest-skips.py RESULTS REASONS LISTED BUILD
RESULTS is the run's JUnit file (ctest --output-junit), REASONS the page (docs/testing.md) whose
section "Tests that may be skipped" lists the reasons a test may be skipped for, LISTED the number of tests ctest
lists. Names every test that was skipped or disabled with its reason, and exits 1 unless every
one of them was skipped for a listed reason that applies to this run and every listed test ran or
was skipped; prints the count of tests that ran.

A reason is the text after "SKIPPED: " in a test script's output, or the message line after
"Skipped" in a GoogleTest skip. The page lists reasons as bullets "- `text` ...": a test's
reason is listed when it begins with one of those texts; a bullet that says "(without root)"
allows its reason only when the tests run without root.
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

SECTION = "Tests that may be skipped"
PAGE = "docs/testing.md"


def listed_reasons(page_path):
    """The (text, without_root_only) pairs of the page's section."""
    reasons = []
    inside = False
    with open(page_path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("#"):
                inside = line.lstrip("#").strip() == SECTION
                continue
            match = re.match(r"^- `([^`]+)`(.*)$", line) if inside else None
            if match:
                reasons.append((match.group(1), "(without root)" in match.group(2)))
    return reasons


def skip_reason(output):
    """The reason a skipped test's output gives, or None when it gives none."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        text = line.strip()
        match = re.match(r"^SKIPPED: (.*\S)", text)
        if match:
            return match.group(1)
        if text == "Skipped" or text.endswith(": Skipped"):
            for following in lines[i + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    return None
                if following.strip():
                    return following.strip()
            return None
    return None


def judge(reason, reasons, as_root):
    """None when the reason is allowed in this run, else why not."""
    if reason is None:
        return "it gave no reason"
    for text, without_root_only in reasons:
        if reason.startswith(text):
            if without_root_only and as_root:
                return f"{PAGE} allows that reason only without root, and this run is root"
            return None
    return f"{PAGE} lists no such reason"


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    results_path, page_path, listed, build = argv[1], argv[2], int(argv[3]), argv[4]

    def fail(message):
        print(f"test run of {build}: {message}", file=sys.stderr)
        return 1

    try:
        suite = ElementTree.parse(results_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        return fail(f"ctest wrote no readable results ({error})")
    try:
        reasons = listed_reasons(page_path)
    except OSError as error:
        return fail(f"cannot read the reasons a test may be skipped for ({error})")
    if not reasons:
        return fail(f'{page_path} has no section "{SECTION}" listing a reason')
    as_root = os.geteuid() == 0

    ran = 0
    refused = []
    allowed = 0
    for case in suite.iter("testcase"):
        status = case.get("status")
        name = case.get("name")
        if status in ("run", "fail"):
            ran += 1
            continue
        if status == "disabled":
            reason, why = "disabled in the build", "a disabled test never runs"
        else:
            reason = skip_reason(case.findtext("system-out") or "")
            why = judge(reason, reasons, as_root)
        print(f"skipped: {name}: {reason or '(no reason given)'}")
        if why is None:
            allowed += 1
        else:
            refused.append(f"{name} ({why})")

    print(f"test run of {build}: {ran} of the {listed} tests ran, {allowed} skipped for reasons {PAGE} lists")
    if refused:
        return fail(f"skipped for no reason {PAGE} lists: " + "; ".join(refused))
    if ran + allowed != listed:
        return fail(f"ctest ran {ran} of the {listed} tests it lists")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
