#!/usr/bin/env python3
"""Writes the translations of manager_texts.py into the Japanese and Chinese translation files.

Run after the extraction target (krc_resources_lupdate) has added new source texts:
    python3 tools/translations/fill_translations.py resources/translations
Every message of the three files gets its translation and loses the "unfinished" mark; a source text
without an entry in the table is reported and the files are left unchanged.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from manager_texts import T  # noqa: E402

LANGUAGES = {"ja": 0, "zh_CN": 1, "zh_TW": 2}
TEXT = re.compile(r">([^<]*)<")  # the text between two tags


def fill(path, column):
    tree = ET.parse(path)
    missing = []
    for message in tree.getroot().iter("message"):
        source = message.find("source").text or ""
        if source not in T:
            missing.append(source)
            continue
        translation = message.find("translation")
        translation.text = T[source][column]
        translation.attrib.pop("type", None)
    return tree, missing


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/translations"
    trees = {}
    missing = set()
    for language, column in LANGUAGES.items():
        path = os.path.join(folder, "VXRaidMgr_%s.ts" % language)
        trees[path], lost = fill(path, column)
        missing.update(lost)
    if missing:
        for source in sorted(missing):
            print("no translation for: %r" % source, file=sys.stderr)
        return 1
    for path, tree in trees.items():
        # The extraction tool's own layout: contexts at the left margin, four spaces a level.
        root = tree.getroot()
        root.text = "\n"
        for context in root:
            ET.indent(context, space="    ", level=0)
            context.tail = "\n"
        body = ET.tostring(root, encoding="unicode")
        # Quotes in texts as entities, as the extraction tool writes them (ElementTree leaves them bare
        # there; in attributes it escapes them itself), so that a run changes only translations.
        body = TEXT.sub(lambda m: ">" + m.group(1).replace('"', "&quot;").replace("'", "&apos;") + "<", body)
        with open(path, "wb") as out:
            out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
            out.write(body.encode("utf-8"))
            out.write(b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
