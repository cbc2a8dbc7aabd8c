#!/usr/bin/env python3
"""Mutation testing of the controller module's record layouts, run on demand (not in CI).

Each mutant moves one field of one request or answer record by one byte: a literal offset in a
field access of the controller module (`p + 74`, `block[4]`, `vd + 100`, `LoadLe16(s + 156)`) is
raised by one. The mutant is built on a scratch copy of the tree and the tests that run against
the emulator are run; a mutant is caught when a test fails (or the copy no longer builds, which
is counted apart). Survivors are listed: each is a field no test reads at its own offset.

    tools/layout_mutation/plant_offsets.py [--files transport/a.cpp,...] [--lines A-B]
        [--limit N] [--scratch DIR] [--jobs N] [--tests transport_tests,sim_tests]

The scratch copy keeps its build folder between runs (ccache makes the rebuilds cheap).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

DEFAULT_FILES = [
    "transport/controller_info.cpp",
    "transport/commands.cpp",
    "transport/codec.cpp",
    "transport/raid_config.cpp",
    "transport/properties.cpp",
    "transport/hw_monitor.cpp",
    "transport/buzzer_led.cpp",
    "transport/status_poll.cpp",
    "transport/smart.cpp",
]

# A field access: a record pointer plus a literal offset, or a literal index into a record.
FIELD = re.compile(r"\b(?P<base>[A-Za-z_][A-Za-z_0-9]*(?:\[[^\]]*\])?)\s*\+\s*(?P<num>\d+)\b|"
                   r"\b(?P<array>[A-Za-z_][A-Za-z_0-9]*)\[(?P<index>\d+)\]")
# Lines that are not field accesses: declarations, loops, comments, asserts.
SKIP = re.compile(r"^\s*(//|#|static_assert|constexpr|inline constexpr|for \(|uint8_t [a-z]+\[|"
                  r"alignas|char [a-z]+\[)")
DECLARED = re.compile(r"\b(?:u?int\d+_t|char|bool)\s*\*?\s*$")
RECORD_NAMES = re.compile(r"^(p|e|b|m|s|pt|pd|vd|out|block|entry|answer|request|status|sector|cmd|"
                          r"command|c|data|led|report|table|list|pass|buffer|bytes|vd|st)$")


def sites(path, line_range):
    text = open(path, encoding="utf-8").read().split("\n")
    found = []
    for number, line in enumerate(text, start=1):
        if line_range and not (line_range[0] <= number <= line_range[1]):
            continue
        if SKIP.match(line):
            continue
        code = line.split("//")[0]
        for match in FIELD.finditer(code):
            if match.group("num") is not None:
                base, value, start, end = match.group("base"), int(match.group("num")), match.start("num"), match.end("num")
            else:
                # An array declared with its size (a parameter or a local command) is no field.
                if DECLARED.search(code[:match.start("array")]):
                    continue
                base, value, start, end = match.group("array"), int(match.group("index")), match.start("index"), match.end("index")
            if not RECORD_NAMES.match(base.split("[")[0]) or value > 511:
                continue
            found.append((number, start, end, value))
    return text, found


def run(cmd, cwd, timeout):
    try:
        return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", default=",".join(DEFAULT_FILES))
    parser.add_argument("--lines", default="", help="A-B: only sites on these lines (one file)")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--scratch", default="/tmp/quillon-layout-mutation")
    parser.add_argument("--jobs", default="4")
    parser.add_argument("--tests", default="transport_tests,sim_tests")
    args = parser.parse_args()

    source = subprocess.run(["git", "rev-parse", "--show-toplevel"], stdout=subprocess.PIPE, text=True,
                            check=True).stdout.strip()
    scratch = args.scratch
    os.makedirs(scratch, exist_ok=True)
    tracked = subprocess.run(["git", "ls-files", "-z"], cwd=source, stdout=subprocess.PIPE, check=True).stdout
    for rel in filter(None, tracked.decode().split("\0")):
        target = os.path.join(scratch, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if not os.path.exists(target) or open(os.path.join(source, rel), "rb").read() != open(target, "rb").read():
            shutil.copy2(os.path.join(source, rel), target)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    build = os.path.join(scratch, "build")
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "-S", scratch, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"], check=True,
                       stdout=subprocess.DEVNULL, env=env)
    targets = args.tests.split(",")
    binaries = {"transport_tests": "tests/transport/transport_tests", "sim_tests": "tests/sim/sim_tests",
                "model_tests": "tests/model/model_tests"}

    def build_and_test():
        if run(["cmake", "--build", build, "-j", args.jobs, "--target"] + targets, scratch, 1800) != 0:
            return "no build"
        for t in targets:
            if run([os.path.join(build, binaries.get(t, t))], build, 900) != 0:
                return "caught"
        return "survived"

    if build_and_test() != "survived":
        sys.exit("the unmutated copy does not build or its tests fail")
    line_range = tuple(int(x) for x in args.lines.split("-")) if args.lines else None
    planted = caught = unbuilt = 0
    survivors = []
    for rel in args.files.split(","):
        path = os.path.join(scratch, rel)
        if not os.path.exists(path):
            continue
        lines, found = sites(path, line_range)
        original = "\n".join(lines)
        for number, start, end, value in found:
            if args.limit and planted >= args.limit:
                break
            mutated = list(lines)
            line = mutated[number - 1]
            mutated[number - 1] = line[:start] + str(value + 1) + line[end:]
            open(path, "w", encoding="utf-8").write("\n".join(mutated))
            verdict = build_and_test()
            open(path, "w", encoding="utf-8").write(original)
            where = f"{rel}:{number}: {line.strip()}  ({value} -> {value + 1})"
            if verdict == "no build":
                unbuilt += 1
                print("no build ", where, flush=True)
                continue
            planted += 1
            if verdict == "caught":
                caught += 1
                print("caught   ", where, flush=True)
            else:
                survivors.append(where)
                print("SURVIVED ", where, flush=True)
    run(["cmake", "--build", build, "-j", args.jobs, "--target"] + targets, scratch, 1800)
    print(f"\n{caught} of {planted} planted offset errors caught ({unbuilt} more did not build)")
    for s in survivors:
        print("  survived:", s)
    sys.exit(0 if caught == planted else 1)


if __name__ == "__main__":
    main()
