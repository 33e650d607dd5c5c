#!/usr/bin/env python3
"""Builds the shipped data files from the tables in the data folder.

usage: make_data.py <data folder> <output folder>

Writes ScannerBrastel.xml, ErrorInfo.xml and en-us.ini (the English texts live only in the
tables, so the English language file can never drift from the lists) and the default
preference and job files, whose format and compression captions come from the same table.
The XML layout is the one the configuration library itself writes: declaration, one element
a line, four blanks of indentation a level, no byte-order mark.
"""

import re
import sys
from pathlib import Path

DECLARATION = '<?xml version="1.0" encoding="UTF-8" ?>'
INDENT = "    "
DESTINATIONS = ["Folder", "E-Mail", "Print", "PDF", "OCR", "Application"]
SLOT_REFERENCE = re.compile(r"\{slot (\d+)\}")


def read_table(path, columns):
    """Rows of a tab-separated table; '#' lines are comments. Editors may drop trailing
    tabs of rows whose last fields are empty, so short rows are padded with empty fields."""
    rows = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) > columns:
            raise SystemExit(f"{path}:{number}: {len(fields)} fields, expected {columns}")
        rows.append(fields + [""] * (columns - len(fields)))
    return rows


def escape(text):
    """The entities the XML library writes for a text or an attribute value."""
    out = []
    for ch in text:
        if ch == "&":
            out.append("&amp;")
        elif ch == "<":
            out.append("&lt;")
        elif ch == ">":
            out.append("&gt;")
        elif ch == '"':
            out.append("&quot;")
        elif ch == "'":
            out.append("&apos;")
        elif ord(ch) < 32:
            out.append(f"&#x{ord(ch):02X};")
        else:
            out.append(ch)
    return "".join(out)


def element(depth, name, text, attributes=()):
    attrs = "".join(f' {key}="{escape(value)}"' for key, value in attributes)
    return f"{INDENT * depth}<{name}{attrs}>{escape(text)}</{name}>"


def write_lines(path, lines):
    path.write_bytes(("\n".join(lines) + "\n").encode("utf-8"))


def item_slot(item):
    """The UI text slot that list item number `item` fills."""
    if item <= 122:
        return item
    if item <= 208:
        return item + 1
    if item <= 212:
        return item + 53
    return item - 3


def load_slots(data):
    slots = {}
    for slot, key, show, enable, _role, text in read_table(data / "ui_slots.tsv", 6):
        slots[int(slot)] = (key, int(show), int(enable), text)
    return slots


def write_ui_item_list(slots, out):
    lines = [DECLARATION, "<ScannerBrastel>"]
    for item in range(265):
        slot = item_slot(item)
        if slot not in slots:
            raise SystemExit(f"ui_slots.tsv: slot {slot} (item {item}) is missing")
        key, show, enable, _text = slots[slot]
        lines.append(element(1, f"Slot{slot:03d}", key,
                             [("show", str(show)), ("enable", str(enable))]))
    lines.append("</ScannerBrastel>")
    write_lines(out / "ScannerBrastel.xml", lines)


def write_message_list(messages, out):
    lines = [DECLARATION, "<ErrorInfo>"]
    for code, show, key, _role, _text in messages:
        lines.append(element(1, "Error", key, [("code", code), ("show", show)]))
    lines.append("</ErrorInfo>")
    write_lines(out / "ErrorInfo.xml", lines)


def write_english_texts(slots, messages, out):
    texts = {}
    entries = [(key, text) for key, _show, _enable, text in slots.values()]
    entries += [(key, text) for _code, _show, key, _role, text in messages]
    for key, text in entries:
        if texts.setdefault(key, text) != text:
            raise SystemExit(f"key {key} has two different English texts")
    lines = ["[ROOT]"] + [f"{key}={text}" for key, text in texts.items()]
    write_lines(out / "en-us.ini", lines)


def caption(slots, match):
    return slots[int(match.group(1))][3]


def write_default_jobs(data, slots, out):
    settings = read_table(data / "default_jobs.tsv", 1 + len(DESTINATIONS))
    for button, scan_to in read_table(data / "default_buttons.tsv", 2):
        lines = [DECLARATION, f'<cfg m_nScanTo="{scan_to}">']
        for column, destination in enumerate(DESTINATIONS, 1):
            lines.append(f"{INDENT}<{destination}>")
            for row in settings:
                value = SLOT_REFERENCE.sub(lambda m: caption(slots, m), row[column])
                lines.append(element(2, row[0], value))
            lines.append(f"{INDENT}</{destination}>")
        lines.append("</cfg>")
        write_lines(out / f"Button_{button}_Cfg_Def.xml", lines)


def write_preferences(data, out):
    lines = [DECLARATION, "<cfg>"]
    lines += [element(1, name, value) for name, value in read_table(data / "preference.tsv", 2)]
    lines.append("</cfg>")
    write_lines(out / "Preference.xml", lines)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    data, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    slots = load_slots(data)
    messages = read_table(data / "messages.tsv", 5)
    write_ui_item_list(slots, out)
    write_message_list(messages, out)
    write_english_texts(slots, messages, out)
    write_default_jobs(data, slots, out)
    write_preferences(data, out)


if __name__ == "__main__":
    main()
