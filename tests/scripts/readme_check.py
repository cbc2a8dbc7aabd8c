#!/usr/bin/env python3
"""Checks that the README is a start that leads somewhere.

Usage: readme_check.py SOURCE_DIR
Fails (exit 1, naming each fault) unless:
- README.md is under 200 lines;
- every relative link of README.md and of the pages under docs/ leads to a file that exists,
  and a link to a heading (#...) of a Markdown file to one of its headings;
- the section "Two commands" of the README gives two commands: the first is the one .ci/run
  runs, the second scripts/run-demo.sh, which starts the manager against the emulator;
- docs/testing.md lists reasons a test may be skipped for, as the test command reads them.
"""

import os
import re
import runpy
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
MAX_README_LINES = 200


def heading_anchors(path):
    """The anchors a Markdown file's headings get ("## The demo" -> "the-demo")."""
    anchors = set()
    with open(path, encoding="utf-8") as page:
        inside_code = False
        for line in page:
            if line.startswith("```"):
                inside_code = not inside_code
            match = None if inside_code else re.match(r"^#+\s+(.*?)\s*$", line)
            if match:
                text = re.sub(r"[`*_]", "", match.group(1)).lower()
                anchors.add(re.sub(r"[^\w\- ]", "", text).replace(" ", "-"))
    return anchors


def link_faults(root, page):
    faults = []
    with open(os.path.join(root, page), encoding="utf-8") as source:
        text = source.read()
    for target in LINK.findall(text):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            continue  # an address, not a file of the project
        path, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(os.path.join(root, page)), path)) if path \
            else os.path.join(root, page)
        if not os.path.exists(resolved):
            faults.append(f"{page}: the link {target} leads to no file")
        elif anchor and resolved.endswith(".md") and anchor not in heading_anchors(resolved):
            faults.append(f"{page}: the link {target} leads to no heading of {os.path.relpath(resolved, root)}")
    return faults


def readme_commands(readme_lines):
    """The indented command lines of the README's section "Two commands"."""
    commands = []
    inside = False
    for line in readme_lines:
        if line.startswith("#"):
            inside = line.lstrip("#").strip() == "Two commands"
            continue
        if inside and re.match(r"^ {6,}\S", line):
            commands.append(line.strip())
    return commands


def ci_command(root):
    """The command .ci/run runs: its one line that is no comment, without exec and bash."""
    with open(os.path.join(root, ".ci", "run"), encoding="utf-8") as run:
        lines = [l.strip() for l in run if l.strip() and not l.lstrip().startswith("#")]
    if len(lines) != 1:
        return None
    words = lines[0].split()
    while words and words[0] in ("exec", "bash"):
        words.pop(0)
    return " ".join(words)


def skip_reasons(root):
    skips = runpy.run_path(os.path.join(root, "scripts", "ctest-skips.py"))
    return skips["listed_reasons"](os.path.join(root, skips["PAGE"]))


def main(argv):
    if len(argv) != 2:
        print("usage: readme_check.py SOURCE_DIR", file=sys.stderr)
        return 2
    root = argv[1]
    faults = []
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        lines = readme.read().splitlines()
    if len(lines) >= MAX_README_LINES:
        faults.append(f"README.md has {len(lines)} lines, not under {MAX_README_LINES}: move reference text to docs/")

    pages = ["README.md"] + sorted(
        os.path.join("docs", name) for name in os.listdir(os.path.join(root, "docs")) if name.endswith(".md"))
    for page in pages:
        faults += link_faults(root, page)

    commands = readme_commands(lines)
    if len(commands) != 2:
        faults.append(f'the README\'s section "Two commands" gives {len(commands)} commands, not 2: {commands}')
    else:
        test, demo = commands
        ci = ci_command(root)
        if ci != test:
            faults.append(f"the README's test command is {test!r}, but .ci/run runs {ci!r}")
        if demo != "scripts/run-demo.sh":
            faults.append(f"the README's demo command is {demo!r}, not scripts/run-demo.sh")
        for command in commands:
            script = os.path.join(root, command.split()[0])
            if not os.access(script, os.X_OK):
                faults.append(f"the README's command {command!r} names no program of the project")
    demo_script = os.path.join(root, "scripts", "run-demo.sh")
    if os.path.exists(demo_script):
        with open(demo_script, encoding="utf-8") as script:
            body = script.read()
        if "export QUILLON_SIM_STATE" not in body or "exec build/app/Quillon" not in body:
            faults.append("scripts/run-demo.sh no longer starts build/app/Quillon with QUILLON_SIM_STATE")

    try:
        if not skip_reasons(root):
            faults.append('docs/testing.md lists no reason under "Tests that may be skipped"')
    except OSError as error:
        faults.append(f"the reasons a test may be skipped for cannot be read: {error}")

    for fault in faults:
        print(f"README check: {fault}")
    if faults:
        return 1
    print(f"README check: {len(lines)} lines; the links of {len(pages)} pages lead to files; "
          f"the commands are {' and '.join(commands)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
