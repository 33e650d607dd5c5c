#!/usr/bin/env python3
"""Writes the format and compression captions of every shipped language as a C++ table.

usage: make_format_captions.py <data folder> <output file>

Jobs store the caption of their format and compression in the language they were saved in.
The program finds them in its language files, and also in this table built from the same
sources, so that a damaged or missing language file never changes what a job makes.
"""

import sys
from pathlib import Path

# The UI text slots stored in job files: the formats and the TIFF compressions.
STORED_SLOTS = list(range(47, 57)) + [58, 59, 60]


def cpp_literal(text):
    out = []
    for ch in text:
        if " " <= ch <= "~" and ch not in '"\\':
            out.append(ch)
        elif ord(ch) <= 0xFFFF:
            out.append(f"\\u{ord(ch):04X}")
        else:
            out.append(f"\\U{ord(ch):08X}")
    return 'u"' + "".join(out) + '"'


def slot_keys_and_english(data):
    keys, english = {}, {}
    for line in (data / "ui_slots.tsv").read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        slot = int(fields[0])
        if slot in STORED_SLOTS:
            keys[slot] = fields[1]
            english[slot] = fields[5] if len(fields) > 5 else ""
    return keys, english


def language_values(path):
    values = {}
    for line in path.read_text(encoding="utf-8-sig").splitlines():
        key, equals, value = line.partition("=")
        if equals:
            values.setdefault(key.strip(), value.strip())
    return values


def main(data, output):
    keys, english = slot_keys_and_english(data)
    captions = {slot: [english[slot]] for slot in STORED_SLOTS}
    for language in sorted((data / "lang").glob("*.ini")):
        values = language_values(language)
        for slot in STORED_SLOTS:
            caption = values.get(keys[slot], "")
            if caption and caption not in captions[slot]:
                captions[slot].append(caption)
    lines = ["// Made by data/tools/make_format_captions.py from the shipped texts; not edited by hand."]
    for slot in STORED_SLOTS:
        for caption in captions[slot]:
            if caption:
                lines.append(f"{{{slot}, {cpp_literal(caption)}}},")
    output.parent.mkdir(parents=True, exist_ok=True)
    text = "\n".join(lines) + "\n"
    if not output.exists() or output.read_text(encoding="utf-8") != text:
        output.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(Path(sys.argv[1]), Path(sys.argv[2]))
