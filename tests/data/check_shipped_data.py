#!/usr/bin/env python3
"""Checks the shipped data files of an installed program folder.

usage: check_shipped_data.py <program folder> [--no-library]

The language files are read the way the configuration library reads them: section and key
compared case-insensitively, the value trimmed, at most 510 bytes used. When the program
folder holds Brastel.so, the texts it hands out are compared with that reading as well;
--no-library skips this (a sanitizer build of the library cannot be loaded into Python).
"""

import ctypes
import re
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

# The item-to-slot mapping is the generator's; the library check below catches a wrong one,
# since Brastel.so maps the items on its own.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "data" / "tools"))
from make_data import item_slot  # noqa: E402

DIST = Path()
LOAD_LIBRARY = True

LANGUAGE_FILES = {
    1028: "zh-tw.ini", 1031: "de-de.ini", 1033: "en-us.ini", 1036: "fr-fr.ini",
    1041: "ja-jp.ini", 1042: "ko-ko.ini", 1043: "nl-nl.ini", 1045: "pl-pl.ini",
    1049: "ru-ru.ini", 2052: "zh-cn.ini", 2070: "pt-pt.ini",
}
OFFERED_LANGUAGE_SLOTS = [199, 68, 69, 257, 260, 201, 259, 256, 258, 261]
VALUE_LIMIT = 510
FORMAT_SLOTS = list(range(47, 57))
COMPRESSION_SLOTS = [58, 59, 60]
# The format lists of the destination page, by destination, in list order.
FORMAT_LISTS = {
    0: [47, 48, 49, 50, 51, 52, 53], 1: [47, 52, 53], 2: [47, 48, 49, 50, 51, 52, 53],
    3: [52, 53], 4: [54, 55, 56, 52, 53], 5: [47, 48, 49, 50, 51, 52, 53],
}
MULTI_PAGE_FORMAT_SLOTS = [51, 53]
DESTINATIONS = ["Folder", "E-Mail", "Print", "PDF", "OCR", "Application"]
JOB_SETTINGS = (
    "szJobName szSaveFolder szFileNameTemplate nFileNameSN szFileFormat szCompressionOption "
    "nCompressionOption bOCRText szOCRLanguage bContinuousScan bOpenfile bOpenImage bOverWrite "
    "bDeleteBackupImage szPrinterName szApplication nScanSource nScanMedia nScanMode nScanSize "
    "nScanResolution nDataSize nBrightness nContrast nThreshold bAutoThreshold bDeskew "
    "bColorRestoration bDescreen szDescreenParam bUnsharpMask szUnsharpMaskParam bDustRemovavl "
    "szDustRemovavlParam bDenoise szDenoiseParam bTextEnhancement bBackgroundColorSmoothing "
    "bRemoveColor bSmoothing nSmoothingParam bPunchHolesRemoval nHoles bEdgeCorrection "
    "bFliedColorAuto bFliedColorBlack bFliedColorWhite nFileAreaUnit nFiledAreaUp nFiledAreaDown "
    "nFiledAreaLeft nFiledAreaRight nRotation nMirror nTwoMerge bInvert bBlankPageSen "
    "nBlankPageSen bDetection bAutoLevel bColorMatch").split()
PREFERENCES = ["szSelectScannerName", "nOSDLanguage", "bEnableDirectScan", "nApplyWith",
               "nShowTip", "nPowerSaving", "nPromptBigImageMemory"]
# The button whose picture the event panel shows: scan to folder, PDF, e-mail, print.
DEFAULT_DESTINATIONS = {0: 0, 1: 3, 2: 1, 3: 2}
DEFAULT_JOB_FORMATS = {0: 47}

# Record sizes and the offset of szFileFormat, as the library exchanges them.
BUTTONCFG_BYTES = 8540
FILE_FORMAT_OFFSET = 1544
PREFERENCECFG_BYTES = 24

PRINTF = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l)?[diouxXeEfgGcsp%]")
TAG = re.compile(r"<[^<>]*>")
ESCAPE = re.compile(r"\\(.)")


def read_language_file(path):
    """Section ROOT of a language file as {lower-case key: (key, raw value bytes)}."""
    data = path.read_bytes()
    if data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError(f"{path.name} starts with a byte-order mark")
    text = data.decode("utf-8")
    entries, section, problems = {}, None, []
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(";"):
            continue
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1].strip().lower()
            continue
        key, sep, value = line.partition("=")
        key = key.strip()
        if not sep or not key:
            problems.append(f"line {number} is not key=value: {line!r}")
        elif section != "root":
            problems.append(f"line {number}: key {key} outside section ROOT")
        elif key.lower() in entries:
            problems.append(f"line {number}: key {key} given twice")
        else:
            entries[key.lower()] = (key, value.strip().encode("utf-8"))
    if problems:
        raise AssertionError(f"{path.name}: " + "; ".join(problems))
    return entries


def shown_text(raw):
    """The caption the library hands out: the first 510 bytes, escapes replaced."""
    text = raw[:VALUE_LIMIT].decode("utf-8", errors="replace")
    return text.replace("\\r", "\r").replace("\\n", "\n")


def ui_items():
    root = ET.parse(DIST / "Brastel" / "ScannerBrastel.xml").getroot()
    return list(root)


def slot_keys():
    return {item_slot(i): (e.text or "").strip() for i, e in enumerate(ui_items())}


def message_keys():
    root = ET.parse(DIST / "Brastel" / "ErrorInfo.xml").getroot()
    return [(e.text or "").strip() for e in root]


def language_texts():
    return {name: read_language_file(DIST / "Brastel" / name)
            for name in sorted(set(LANGUAGE_FILES.values()))}


def read_xml_lines(path):
    data = path.read_bytes()
    return data, data.decode("utf-8").split("\n")


class UiItemList(unittest.TestCase):
    def test_has_265_items_each_with_a_key(self):
        items = ui_items()
        self.assertEqual(len(items), 265)
        for i, item in enumerate(items):
            self.assertTrue((item.text or "").strip(), f"item {i} has no key")

    def test_element_names_follow_the_item_to_slot_mapping(self):
        names = [item.tag for item in ui_items()]
        self.assertEqual(names, [f"Slot{item_slot(i):03d}" for i in range(265)])
        self.assertNotIn("Slot123", names)

    def test_offered_languages_and_high_resolutions_are_shown_and_enabled(self):
        flags = {item_slot(i): (e.get("show"), e.get("enable"))
                 for i, e in enumerate(ui_items())}
        for slot in OFFERED_LANGUAGE_SLOTS + [111, 112]:
            self.assertEqual(flags[slot], ("1", "1"), f"slot {slot}")


class MessageList(unittest.TestCase):
    def test_lists_every_code_the_program_reports_or_reacts_to(self):
        root = ET.parse(DIST / "Brastel" / "ErrorInfo.xml").getroot()
        codes = {}
        for message in root:
            attributes = list(message.attrib.values())
            self.assertGreaterEqual(len(attributes), 2, ET.tostring(message))
            self.assertTrue((message.text or "").strip(), ET.tostring(message))
            codes[int(attributes[0])] = int(attributes[1])
        self.assertLessEqual(len(root), 128)
        for code in [106, 113, 114, 206, 214, *range(225, 244), -9, -13, -19, -21]:
            self.assertEqual(codes.get(code), 1, f"code {code} missing or not shown")


class LanguageFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = language_texts()
        cls.english = cls.texts["en-us.ini"]
        cls.keys = sorted(set(slot_keys().values()) | set(message_keys()), key=str.lower)

    def test_every_identifier_has_its_file(self):
        for name in LANGUAGE_FILES.values():
            self.assertTrue((DIST / "Brastel" / name).is_file(), name)

    def test_every_key_of_both_lists_has_a_value_within_the_limit(self):
        for name, entries in self.texts.items():
            for key in self.keys:
                with self.subTest(file=name, key=key):
                    self.assertIn(key.lower(), entries)
                    raw = entries[key.lower()][1]
                    self.assertTrue(raw, "empty value")
                    self.assertLessEqual(len(raw), VALUE_LIMIT)

    def test_no_file_holds_keys_that_no_list_uses(self):
        used = {key.lower() for key in self.keys}
        for name, entries in self.texts.items():
            self.assertEqual(sorted(set(entries) - used), [], name)

    def test_placeholders_and_tags_agree_with_english(self):
        for name, entries in self.texts.items():
            for key in self.keys:
                if key.lower() not in entries:
                    continue  # reported by the missing-key check
                english = shown_text(self.english[key.lower()][1])
                text = shown_text(entries[key.lower()][1])
                with self.subTest(file=name, key=key):
                    self.assertEqual(PRINTF.findall(text), PRINTF.findall(english))
                    self.assertEqual(sorted(TAG.findall(text)), sorted(TAG.findall(english)))

    def test_backslashes_only_start_line_break_escapes(self):
        for name, entries in self.texts.items():
            for key, raw in entries.values():
                escapes = set(ESCAPE.findall(raw.decode("utf-8")))
                self.assertLessEqual(escapes, {"r", "n"}, f"{name} {key}")

    def test_big_image_question_has_three_labels(self):
        key = slot_keys()[221]
        for name, entries in self.texts.items():
            labels = [p for p in shown_text(entries[key.lower()][1]).split(";") if p]
            self.assertEqual(len(labels), 3, name)

    def test_format_and_compression_captions_are_distinct(self):
        keys = slot_keys()
        for name, entries in self.texts.items():
            captions = {s: shown_text(entries[keys[s].lower()][1])
                        for s in FORMAT_SLOTS + COMPRESSION_SLOTS}
            with self.subTest(file=name):
                self.assertEqual(len(set(captions.values())), len(captions), captions)
                self.assertTrue(all(c == c.strip() and c for c in captions.values()))
                lists = list(FORMAT_LISTS.values()) + [COMPRESSION_SLOTS]
                for slots in lists:
                    # A stored caption is found again by the list's case-insensitive prefix
                    # search, which must land on that caption's own item.
                    for slot in slots:
                        wanted = captions[slot].lower()
                        first = next(s for s in slots if captions[s].lower().startswith(wanted))
                        self.assertEqual(first, slot, f"{captions[slot]!r} in {slots}")


class DefaultFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        english = read_language_file(DIST / "Brastel" / "en-us.ini")
        keys = slot_keys()
        cls.caption = {s: shown_text(english[keys[s].lower()][1]) for s in keys}

    def assert_written_layout(self, path):
        data, lines = read_xml_lines(path)
        self.assertFalse(data.startswith(b"\xef\xbb\xbf"))
        self.assertEqual(lines[0], '<?xml version="1.0" encoding="UTF-8" ?>')
        self.assertEqual(lines[-1], "", "no line break after the root's closing tag")
        for line in lines[1:-1]:
            indent = len(line) - len(line.lstrip(" "))
            self.assertEqual(indent % 4, 0, line)
            self.assertNotIn("\t", line)

    def test_preferences(self):
        path = DIST / "HKCfg" / "Preference.xml"
        self.assert_written_layout(path)
        root = ET.parse(path).getroot()
        self.assertEqual(root.tag, "cfg")
        self.assertEqual([e.tag for e in root], PREFERENCES)
        values = {e.tag: (e.text or "") for e in root}
        self.assertEqual(values["szSelectScannerName"], "")
        for name in PREFERENCES[1:]:
            self.assertRegex(values[name], r"^\d+$", name)
        self.assertIn(int(values["nApplyWith"]), range(4))
        self.assertIn(int(values["nPromptBigImageMemory"]), range(3))

    def test_jobs(self):
        for button, active in DEFAULT_DESTINATIONS.items():
            with self.subTest(button=button):
                path = DIST / "HKCfg" / f"Button_{button}_Cfg_Def.xml"
                self.assert_written_layout(path)
                root = ET.parse(path).getroot()
                self.assertEqual(root.tag, "cfg")
                self.assertEqual(root.attrib, {"m_nScanTo": str(active)})
                self.assertEqual([e.tag for e in root], DESTINATIONS)
                for index, destination in enumerate(root):
                    self.assert_sensible_destination(index, destination)

    def assert_sensible_destination(self, index, destination):
        self.assertEqual([e.tag for e in destination], JOB_SETTINGS)
        job = {e.tag: (e.text or "") for e in destination}
        formats = {self.caption[s]: s for s in FORMAT_LISTS[index]}
        self.assertIn(job["szFileFormat"], formats, destination.tag)
        fmt = formats[job["szFileFormat"]]
        if destination.tag == "Folder":
            self.assertEqual(fmt, 47, "the folder job saves JPEG files")
        if fmt in MULTI_PAGE_FORMAT_SLOTS:
            self.assertEqual(job["bContinuousScan"], "1", "the page forces it for multi-page")
        self.assertIn(job["szCompressionOption"], [self.caption[s] for s in COMPRESSION_SLOTS])
        self.assertEqual(job["szSaveFolder"], "", "empty: the pictures folder is used")
        self.assertEqual(job["nScanResolution"], "300")
        self.assertEqual(job["nScanMode"], "0", "colour")
        self.assertTrue(job["szJobName"])
        self.assertTrue(job["szFileNameTemplate"])
        self.assertIn(int(job["nCompressionOption"]), range(25, 101))
        for name, value in job.items():
            if name[0] in "bn" and name != "nDataSize":
                self.assertRegex(value, r"^-?\d+$", f"{destination.tag} {name}")
        for name in ["nFiledAreaUp", "nFiledAreaDown", "nFiledAreaLeft", "nFiledAreaRight"]:
            self.assertIn(int(job[name]), range(21))


class UIItemCfg(ctypes.Structure):
    _fields_ = [("nShow", ctypes.c_int32), ("nEnable", ctypes.c_int32),
                ("szText", ctypes.POINTER(ctypes.c_uint16))]


class ErrorInfo(ctypes.Structure):
    _fields_ = [("nErrorCode", ctypes.c_int32), ("bShow", ctypes.c_int32),
                ("szMessage", ctypes.POINTER(ctypes.c_uint16))]


def utf16_text(pointer):
    if not pointer:
        return None
    units = []
    while pointer[len(units)]:
        units.append(pointer[len(units)])
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")


class BrastelLibrary(unittest.TestCase):
    """The tables as the configuration library fills them (its buffers are left to the
    process's end: this short-lived checker cannot free them with the library's delete)."""

    @classmethod
    def setUpClass(cls):
        if not LOAD_LIBRARY or not (DIST / "Brastel" / "Brastel.so").is_file():
            raise unittest.SkipTest("Brastel.so is not installed or may not be loaded here")
        cls.library = ctypes.CDLL(str(DIST / "Brastel" / "Brastel.so"))
        cls.folder = str(DIST / "Brastel").encode()

    def test_ui_table_of_every_language_matches_its_file(self):
        keys = slot_keys()
        for language, name in LANGUAGE_FILES.items():
            entries = read_language_file(DIST / "Brastel" / name)
            slots = (UIItemCfg * 266)()
            result = self.library.GetScannerBrastel(
                language, self.folder, slots,
                str(DIST / "Brastel" / "ScannerBrastel.xml").encode())
            with self.subTest(language=language):
                self.assertEqual(result, 0)
                self.assertIsNone(utf16_text(slots[123].szText))
                for slot, key in keys.items():
                    self.assertEqual(utf16_text(slots[slot].szText),
                                     shown_text(entries[key.lower()][1]), f"slot {slot}")

    def test_default_jobs_and_preferences_load(self):
        for button, active in DEFAULT_DESTINATIONS.items():
            path = DIST / "HKCfg" / f"Button_{button}_Cfg_Def.xml"
            record = ctypes.create_string_buffer(BUTTONCFG_BYTES)
            with self.subTest(button=button):
                self.assertEqual(self.library.GetHKCfg(record, str(path).encode(), 1), 0)
                self.assertEqual(int.from_bytes(record.raw[:4], "little"), active)
                stored = ET.parse(path).getroot()[active].find("szFileFormat").text
                field = record.raw[FILE_FORMAT_OFFSET:FILE_FORMAT_OFFSET + 512]
                self.assertEqual(field.decode("utf-16-le").split("\0")[0], stored)
        preferences = ctypes.create_string_buffer(PREFERENCECFG_BYTES)
        path = str(DIST / "HKCfg" / "Preference.xml").encode()
        self.assertEqual(self.library.GetPreferenceCfg(preferences, path), 0)

    def test_message_table_lists_the_codes_in_file_order(self):
        root = ET.parse(DIST / "Brastel" / "ErrorInfo.xml").getroot()
        entries = (ErrorInfo * 128)()
        result = self.library.GetScannerErrorCfg(
            1033, self.folder, entries, str(DIST / "Brastel" / "ErrorInfo.xml").encode())
        self.assertEqual(result, 0)
        codes = [int(list(e.attrib.values())[0]) for e in root]
        self.assertEqual([entries[i].nErrorCode for i in range(len(codes))], codes)
        self.assertTrue(all(utf16_text(entries[i].szMessage) for i in range(len(codes))))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    DIST = Path(sys.argv.pop(1))
    if "--no-library" in sys.argv:
        sys.argv.remove("--no-library")
        LOAD_LIBRARY = False
    unittest.main(verbosity=2)
