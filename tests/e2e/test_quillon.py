#!/usr/bin/env python3
"""Quillon end to end: the installed program folder, started headless with a private home and
runtime folder, driven through the virtual scanner's control tool as a user with a scanner
would, and judged by the files it leaves behind."""

import ctypes
import os
import pwd
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from private_cups import CupsUnavailable, PrivateCups  # noqa: E402

DIST = Path(os.environ.get("QUILLON_DIST_DIR", Path(__file__).resolve().parents[2] / "build" / "dist"))
SHEET_INCHES = (8.5, 11.0)
SHEET_DPI = 100
JOB_DPI = 300
# <now>_<####>: fourteen digits of date and time, then the four-digit serial.
TEMPLATE_NAME = re.compile(r"^\d{14}_\d{4}\.(jpg|pdf)$")
# What begins every line of the log: each line of a notice of several lines has its own.
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[[A-Z]+\] "


# Generous: CI runs the sanitizer builds of every suite side by side on a loaded machine, and a
# wait only takes this long when something is wrong.
WAIT_SECONDS = 180.0


def wait_until(predicate, timeout=WAIT_SECONDS, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def skip_without_tool(test, reason):
    """Skips a test that the machine lacks a tool or a right for. Under CI, where scripts/setup
    installs every tool, the lack is a broken install step: the test fails instead."""
    if os.environ.get("CI") == "true":
        test.fail(f"under CI nothing may be missing: {reason}")
    test.skipTest(reason)


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                         capture_output=True, text=True).stdout
    width, height = out.split()
    return int(width), int(height)


def pdf_info(path):
    out = subprocess.run(["pdfinfo", str(path)], check=True, capture_output=True, text=True).stdout
    return dict(line.split(":", 1) for line in out.splitlines() if ":" in line)


CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
MS_NOSUID, MS_NODEV, MS_REC, MS_PRIVATE = 0x2, 0x4, 0x4000, 0x40000


def full_small_disk_at(folder: Path):
    """What a started program runs first: it gets a mount namespace of its own (inside a user
    namespace without the right to mount) in which a tiny tmpfs lies over folder, filled up. No
    one else sees it; it goes with the program."""
    libc = ctypes.CDLL(None, use_errno=True)

    def enter():
        if libc.unshare(CLONE_NEWNS) != 0:
            uid, gid = os.geteuid(), os.getegid()
            if libc.unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0:
                os._exit(97)
            Path("/proc/self/setgroups").write_text("deny")
            Path("/proc/self/uid_map").write_text(f"{uid} {uid} 1")
            Path("/proc/self/gid_map").write_text(f"{gid} {gid} 1")
        options = f"size=64k,nr_inodes=16,mode=0700,uid={os.geteuid()},gid={os.getegid()}".encode()
        if (libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0
                or libc.mount(b"tmpfs", bytes(folder), b"tmpfs", MS_NOSUID | MS_NODEV, options) != 0):
            os._exit(98)
        filler = os.open(folder / "filler", os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            while os.write(filler, b"x" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(filler)

    return enter


class Program:
    """One program folder of its own with its own home, runtime and temporary folders."""

    def __init__(self, root: Path):
        self.root = root
        self.dist = root / "dist"
        shutil.copytree(DIST, self.dist, symlinks=True)
        # Users of the installed folder leave their own settings in it: start from the shipped ones.
        for entry in (self.dist / "HKCfg").iterdir():
            if entry.is_dir():
                shutil.rmtree(entry)
        self.home = root / "home"
        self.run = root / "run"
        self.tmp = root / "tmp"
        self.bin = root / "bin"
        for folder in (self.home, self.run, self.tmp, self.bin):
            folder.mkdir(mode=0o700)
        self.opened = root / "opened.txt"
        # The desktop's opener, replaced by one that notes what the program asked to open.
        opener = self.bin / "xdg-open"
        opener.write_text(f'#!/bin/sh\necho "$@" >> "{self.opened}"\n')
        opener.chmod(0o755)
        self.env = dict(os.environ, HOME=str(self.home), XDG_RUNTIME_DIR=str(self.run),
                        TMPDIR=str(self.tmp), QT_QPA_PLATFORM="offscreen",
                        PATH=f"{self.bin}:{os.environ.get('PATH', '')}")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"):
            self.env.pop(key, None)
        self.set_layer_setting("SamplePages", "0")
        self.process = None
        self.output = None

    # --- set-up -----------------------------------------------------------------------------
    def set_layer_setting(self, key, value):
        ini = self.dist / "HLD" / "Fenrowe.ini"
        text = re.sub(rf"(?m)^{key}\s*=.*$", f"{key} = {value}", ini.read_text())
        ini.write_text(text)

    @property
    def user_folder(self):
        return self.dist / "HKCfg" / pwd.getpwuid(os.geteuid()).pw_name

    def job_file(self, button):
        return self.user_folder / f"Button_{button - 1}_Cfg.xml"

    def edit_job(self, button, **settings):
        """Changes settings of the active destination of a button's job before the start."""
        cfg = self.dist / "HKCfg"
        if not self.user_folder.exists():
            self.user_folder.mkdir(mode=0o700)
            shutil.copy(cfg / "Preference.xml", self.user_folder / "Preference.xml")
            for n in range(4):
                shutil.copy(cfg / f"Button_{n}_Cfg_Def.xml", self.user_folder / f"Button_{n}_Cfg.xml")
        path = self.job_file(button)
        tree = ET.parse(path)
        destination = self.active_destination(tree.getroot())
        for key, value in settings.items():
            destination.find(key).text = str(value)
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    def edit_preference(self, **settings):
        """Changes preferences before the start."""
        self.edit_job(1)  # the user folder with its own copies
        path = self.user_folder / "Preference.xml"
        tree = ET.parse(path)
        for key, value in settings.items():
            tree.getroot().find(key).text = str(value)
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    def set_destination(self, button, destination):
        """Makes destination (0 Folder ... 4 OCR, 5 Application) the active one of a button's job."""
        self.edit_job(button)
        path = self.job_file(button)
        tree = ET.parse(path)
        tree.getroot().set("m_nScanTo", str(destination))
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    @staticmethod
    def active_destination(root):
        return list(root)[int(root.get("m_nScanTo"))]

    def job_setting(self, button, key):
        try:
            root = ET.parse(self.job_file(button)).getroot()
        except (ET.ParseError, FileNotFoundError):
            return None  # not there yet, or being written right now
        return self.active_destination(root).find(key).text

    def make_sheets(self, count, name="sheet"):
        width, height = (int(inches * SHEET_DPI) for inches in SHEET_INCHES)
        sheets = []
        for n in range(count):
            sheet = self.root / f"{name}{n + 1}.jpg"
            subprocess.run(["convert", "-size", f"{width}x{height}", "xc:white", "-units", "PixelsPerInch",
                            "-density", str(SHEET_DPI), "-pointsize", "48",
                            "-draw", f"text 100,200 'Sheet {n + 1}'", str(sheet)], check=True)
            sheets.append(sheet)
        return sheets

    # --- running ----------------------------------------------------------------------------
    def start(self, stdin=subprocess.DEVNULL, preexec_fn=None):
        self.output = open(self.root / "quillon.out", "w")
        self.process = subprocess.Popen([str(self.dist / "Quillon")], env=self.env, cwd=self.root,
                                        stdin=stdin, stdout=self.output, stderr=subprocess.STDOUT,
                                        preexec_fn=preexec_fn)
        wait_until(lambda: self.ctl("state", check=False).returncode == 0, what="the scanner's channel")

    def start_on_terminal(self):
        """Starts with a terminal as standard input; returns the end to type into."""
        typing, terminal = os.openpty()
        self.start(stdin=terminal)
        os.close(terminal)
        return typing

    def printed(self):
        return (self.root / "quillon.out").read_text(errors="replace")

    def ctl(self, *args, check=True):
        result = subprocess.run([str(self.dist / "fenrowe-ctl"), *map(str, args)], env=self.env,
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"fenrowe-ctl {args}: {result.stdout}{result.stderr}")
        return result

    def state(self):
        lines = self.ctl("state").stdout.splitlines()
        return dict(line.split(": ", 1) for line in lines if ": " in line)

    def idle(self):
        state = self.state()
        return state["scanning"] == "no" and state["button waiting"] == "none"

    def terminate(self, timeout=60):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.output is not None:
            self.output.close()

    def log(self):
        """The layer's log, with the part that moved aside when it grew past its limit."""
        path = self.home / ".local" / "state" / "quillon" / "Fenrowe.log"
        parts = (path.with_name(path.name + ".1"), path)
        return "".join(part.read_text(errors="replace") for part in parts if part.exists())

    def jobs_ended(self, button):
        """How many jobs of button have ended: output made, settings saved."""
        return self.log().count(f"EndScanSession: job of button {button} ended")

    def wait_for_job_end(self, button, jobs=1, timeout=WAIT_SECONDS):
        """Waits until jobs jobs of button have ended, as the program reports it."""
        wait_until(lambda: self.jobs_ended(button) >= jobs, timeout=timeout,
                   what=f"job {jobs} of button {button} to end")

    def wait_for_continue_question(self, asked=1):
        """Waits until the continue question of a continuous job was put asked times."""
        wait_until(lambda: self.log().count("Scan more pages?") >= asked, what=f"continue question {asked}")

    # --- results ----------------------------------------------------------------------------
    @property
    def pictures(self):
        return self.home / "Pictures"

    def outputs(self, suffix):
        return sorted(self.pictures.glob(f"*.{suffix}")) if self.pictures.exists() else []

    def temp_folders(self):
        return sorted(p.name for p in self.tmp.iterdir() if p.name.startswith("Quillon-"))

    def leftover_pages(self):
        return [p for p in self.tmp.rglob("*") if p.is_file() and p.suffix.lower() == ".jpg"]

    def opened_paths(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def asked(self, text):
        return self.printed().count(text)


class QuillonTest(unittest.TestCase):
    def setUp(self):
        # A detached opener may still write its note while the folder goes.
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-e2e-", ignore_cleanup_errors=True)
        self.program = Program(Path(self.folder.name))

    def tearDown(self):
        self.program.close()
        self.folder.cleanup()

    def expected_page_size(self):
        return tuple(round(inches * JOB_DPI) for inches in SHEET_INCHES)

    def print_to_private_office_queue(self):
        """Points the program at a private CUPS scheduler with one file queue, "Office"."""
        try:
            cups = PrivateCups(Path(self.folder.name))
        except CupsUnavailable as reason:
            skip_without_tool(self, f"no private CUPS scheduler: {reason}")
        self.addCleanup(cups.stop)
        cups.add_file_queue("Office")
        self.program.env = cups.env(self.program.env)
        return cups

    def assert_pdf_pages(self, path, pages):
        info = pdf_info(path)
        self.assertEqual(int(info["Pages"]), pages)
        width, height = (float(v) for v in re.findall(r"[\d.]+", info["Page size"])[:2])
        self.assertAlmostEqual(width, SHEET_INCHES[0] * 72, delta=1)
        self.assertAlmostEqual(height, SHEET_INCHES[1] * 72, delta=1)

    def test_folder_job_saves_three_named_jpegs_and_opens_the_folder(self):
        p = self.program
        p.start()
        p.ctl("load", *p.make_sheets(3))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(p.job_setting(1, "nFileNameSN"), "4")
        jpegs = p.outputs("jpg")
        self.assertEqual(len(jpegs), 3)
        for jpeg in jpegs:
            self.assertRegex(jpeg.name, TEMPLATE_NAME)
            self.assertEqual(image_size(jpeg), self.expected_page_size())
        serials = [jpeg.stem[-4:] for jpeg in jpegs]
        self.assertEqual(serials, ["0001", "0002", "0003"])
        wait_until(lambda: p.opened_paths(), what="the save folder to be opened")
        self.assertEqual(Path(p.opened_paths()[0].replace("file://", "")).resolve(), p.pictures.resolve())
        self.assertEqual(p.leftover_pages(), [])

    def test_pages_of_one_job_never_share_a_name(self):
        # A template without a counter gives every page the same name, and the scanner names
        # several pages before it writes the first. A file of an earlier job is overwritten
        # only when the job allows it, never a page of the job itself.
        cases = [(0, ["Receipt.jpg", "Receipt_001.jpg", "Receipt_002.jpg", "Receipt_003.jpg", "Receipt_004.jpg"]),
                 (1, ["Receipt.jpg", "Receipt_001.jpg", "Receipt_002.jpg", "Receipt_003.jpg"])]
        for overwrite, expected in cases:
            with self.subTest(overwrite=overwrite):
                p = Program(Path(self.folder.name) / f"overwrite{overwrite}")
                self.addCleanup(p.close)
                p.edit_job(1, szFileNameTemplate="Receipt", bOverWrite=overwrite)
                p.pictures.mkdir()
                earlier = p.pictures / "Receipt.jpg"
                subprocess.run(["convert", "-size", "10x10", "xc:red", str(earlier)], check=True)
                p.start()
                p.ctl("load", *p.make_sheets(4))
                p.ctl("press", 1)
                p.wait_for_job_end(1)
                self.assertEqual([jpeg.name for jpeg in p.outputs("jpg")], expected)
                pages = [jpeg for jpeg in p.outputs("jpg") if overwrite or jpeg != earlier]
                self.assertEqual(len(pages), 4)
                for page in pages:
                    self.assertEqual(image_size(page), self.expected_page_size())
                self.assertEqual(len({page.read_bytes() for page in pages}), 4, "every sheet is its own page")
                if not overwrite:
                    self.assertEqual(image_size(earlier), (10, 10))

    def test_pdf_job_makes_one_pdf_of_every_page(self):
        p = self.program
        p.edit_job(2, bContinuousScan=0)
        p.start()
        p.ctl("load", *p.make_sheets(3))
        p.ctl("press", 2)
        p.wait_for_job_end(2)
        self.assertEqual(p.job_setting(2, "nFileNameSN"), "2")
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assertRegex(pdfs[0].name, TEMPLATE_NAME)
        self.assert_pdf_pages(pdfs[0], 3)
        self.assertEqual(p.outputs("jpg"), [])
        self.assertEqual(p.leftover_pages(), [])
        wait_until(lambda: p.opened_paths(), what="the PDF to be opened")

    def test_ocr_jobs_make_text_files_and_a_searchable_pdf_of_the_sheets(self):
        p = self.program
        for button, settings in ((1, dict(szFileFormat="TXT", bContinuousScan=0)),
                                 (2, dict(szFileFormat="Multi-page PDF", bContinuousScan=0))):
            p.set_destination(button, 4)
            p.edit_job(button, szOCRLanguage="English", bOpenImage=1, **settings)
        p.start()
        p.ctl("load", *p.make_sheets(2, "text"))
        p.ctl("press", 1)
        # Recognition takes its time on a loaded machine.
        p.wait_for_job_end(1, timeout=300)
        texts = p.outputs("txt")
        self.assertEqual(len(texts), 2, "one text file a page")
        for number, text in enumerate(texts, start=1):
            self.assertRegex(text.name, r"^\d{14}_\d{4}\.txt$")
            self.assertIn(f"Sheet {number}", text.read_text(encoding="utf-8"))
        self.assertEqual(p.leftover_pages(), [], "each page went once its text was written")
        p.ctl("load", *p.make_sheets(2, "pdf"))
        p.ctl("press", 2)
        p.wait_for_job_end(2, timeout=300)
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assert_pdf_pages(pdfs[0], 2)
        for page in (1, 2):
            words = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(pdfs[0]), "-"],
                                   check=True, capture_output=True, text=True).stdout
            # The invisible layer's word spacing is the reader's guess: compare without it.
            self.assertIn(f"Sheet{page}", re.sub(r"\s+", "", words))
        self.assertEqual(p.leftover_pages(), [])
        wait_until(lambda: len(p.opened_paths()) == 3, what="the three outputs to be opened")
        opened = sorted(Path(path.replace("file://", "")).name for path in p.opened_paths())
        self.assertEqual(opened, sorted(path.name for path in texts + pdfs))

    def test_continuous_job_of_two_batches_confirmed_by_the_button(self):
        p = self.program
        p.start()
        p.ctl("load", *p.make_sheets(2, "first"))
        p.ctl("press", 2)
        p.wait_for_continue_question()
        self.assertEqual(p.outputs("pdf"), [])
        p.ctl("load", *p.make_sheets(1, "second"))
        p.ctl("press", 2)  # confirms the prompt: the next batch of the same job
        p.wait_for_continue_question(2)
        p.ctl("press", 2)  # confirms again; the empty feeder then ends the job with its pages
        p.wait_for_job_end(2)
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assert_pdf_pages(pdfs[0], 3)
        self.assertEqual(p.leftover_pages(), [])

    def test_print_job_prints_every_page_on_the_first_printer_and_keeps_its_name(self):
        cups = self.print_to_private_office_queue()
        p = self.program
        # The delete question would wait for a person: this job keeps its pages.
        p.edit_job(4, bDeleteBackupImage=0)
        p.start()
        p.ctl("load", *p.make_sheets(3))
        p.ctl("press", 4)
        wait_until(lambda: p.job_setting(4, "szPrinterName") == "Office", what="the job to keep its printer")
        wait_until(lambda: cups.jobs("completed") and cups.idle(), what="the print job")
        self.assertEqual(len(cups.jobs("completed")), 1)
        self.assertEqual(int(pdf_info(cups.output_of("Office"))["Pages"]), 3)
        self.assertIn("Orbelin", cups.page_log())

    def cancel_continuous_job_mid_batch(self, button, sheets=20, before=None, **settings):
        """Starts a continuous job of button on the terminal (after running before, when given),
        cancels it from the scanner while its batch runs and waits for the keep-or-discard
        question; returns the end to type into. The feeder keeps a real scanner's pace, so
        however slowly the cancel comes on a loaded machine, it meets the batch still running;
        the test checks that it did."""
        p = self.program
        p.edit_preference(bEnableDirectScan=1)
        p.edit_job(button, bContinuousScan=1, **settings)
        p.set_layer_setting("SheetsPerMinute", "120")
        typing = p.start_on_terminal()
        self.addCleanup(os.close, typing)
        if before is not None:
            before()
            p.ctl("empty")
        p.ctl("load", *p.make_sheets(sheets, "cancelled"))
        first_pages = p.log().count("page 1 written")
        batch_ends = p.log().count("Scan: batch ended")
        p.ctl("press", button)
        wait_until(lambda: p.log().count("page 1 written") > first_pages, what="the batch's first page")
        p.ctl("cancel")
        wait_until(lambda: p.log().count("Scan: batch ended") > batch_ends, what="the cancelled batch's end")
        self.assertEqual(p.log().count("Scan: batch ended early"), 1, "the cancel met a running batch")
        self.assertGreater(int(p.state()["feeder"].split(" ")[0]), 0, "sheets were still waiting")
        wait_until(lambda: p.asked("keep the pages scanned so far") == 1 and "Type the number" in p.printed(),
                   what="the keep-or-discard question")
        return typing

    def run_pdf_job_meanwhile(self, button, sheets=2):
        p = self.program
        ended = p.jobs_ended(button)
        p.ctl("empty")
        p.ctl("load", *p.make_sheets(sheets, "meanwhile"))
        p.ctl("press", button)
        p.wait_for_job_end(button, ended + 1)

    def test_discarding_a_cancelled_job_deletes_its_files_alone(self):
        # A job made its PDF before; No deletes the cancelled job's pages and leaves that PDF.
        p = self.program
        p.edit_job(2, bContinuousScan=0)
        typing = self.cancel_continuous_job_mid_batch(1, before=lambda: self.run_pdf_job_meanwhile(2))
        cancelled = p.outputs("jpg")
        self.assertTrue(cancelled, "the cancelled batch wrote pages")
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        os.write(typing, b"2\n")
        wait_until(lambda: "question answered on the terminal: 2" in p.log(), what="the answer")
        wait_until(lambda: p.outputs("jpg") == [], timeout=60, what="the cancelled job's pages to go")
        self.assertEqual(p.outputs("pdf"), pdfs)
        self.assert_pdf_pages(pdfs[0], 2)
        self.assertEqual(p.leftover_pages(), [])

    def test_a_held_back_ocr_output_keeps_its_name_from_the_next_job(self):
        p = self.program
        p.set_destination(1, 4)
        p.edit_job(2, bContinuousScan=0, szFileNameTemplate="Receipt", bOverWrite=0)
        typing = self.cancel_continuous_job_mid_batch(1, szFileFormat="PDF", szOCRLanguage="English",
                                                      szFileNameTemplate="Receipt", bOverWrite=0)
        # No job starts while the question is open; the next one runs while the held-back
        # output is made.
        os.write(typing, b"1\n")
        p.wait_for_job_end(1)
        p.ctl("empty")
        p.ctl("load", *p.make_sheets(2, "meanwhile"))
        p.ctl("press", 2)
        wait_until((p.pictures / "Receipt_001.pdf").exists, what="the next job's PDF")
        receipt = p.pictures / "Receipt.pdf"
        wait_until(receipt.exists, timeout=400, what="the deferred OCR run's output")
        wait_until(lambda: p.leftover_pages() == [], timeout=60, what="the kept pages to go into it")
        self.assert_pdf_pages(p.pictures / "Receipt_001.pdf", 2)
        self.assertGreaterEqual(int(pdf_info(receipt)["Pages"]), 1)

    def test_after_a_fallback_save_the_folder_of_the_files_opens(self):
        p = self.program
        blocker = p.root / "blocker"
        blocker.write_text("a file where the save folder's parent should be")
        p.edit_job(1, szSaveFolder=f"{blocker}/scans/")
        p.start()
        p.ctl("load", *p.make_sheets(1))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        wait_until(lambda: p.opened_paths(), what="a folder to be opened")
        self.assertEqual(len(p.outputs("jpg")), 1)
        self.assertEqual(Path(p.opened_paths()[0].replace("file://", "")).resolve(), p.pictures.resolve())

    def test_jpg_bmp_and_png_pages_on_a_full_disk_reach_the_pictures_folder_and_the_user_hears(self):
        p = self.program
        scans = p.root / "scans"
        scans.mkdir()
        enter = full_small_disk_at(scans)
        if subprocess.run(["true"], preexec_fn=enter).returncode != 0:
            skip_without_tool(self, "no file system of the test's own can be mounted here")
        formats = {1: "JPG", 2: "BMP", 3: "PNG"}
        for button, caption in formats.items():
            p.set_destination(button, 0)
            p.edit_job(button, szFileFormat=caption, szSaveFolder=f"{scans}/", szFileNameTemplate=caption,
                       bContinuousScan=0, bOpenfile=0, bOpenImage=0)
        p.start(preexec_fn=enter)
        # The save folder as the program sees it, in its own mount namespace.
        seen = Path(f"/proc/{p.process.pid}/root{scans}")
        for button, caption in formats.items():
            extension = caption.lower()
            p.ctl("load", *p.make_sheets(2, caption))
            p.ctl("press", button)
            p.wait_for_job_end(button)
            for page in p.outputs(extension):
                self.assertEqual(image_size(page), self.expected_page_size())
            self.assertEqual([entry.name for entry in seen.iterdir()], ["filler"], "nothing half-written stays")
        self.assertEqual(p.leftover_pages(), [])
        self.assertNotIn("The scan failed", p.printed())
        notices = p.printed().count(f'Not saved in "{scans}"')
        self.assertEqual(notices, 3, "one notice a job")
        self.assertIn(f'The pages are saved in "{p.pictures}"', p.printed())

    def test_two_programs_scanning_into_one_save_folder_lose_no_page(self):
        first = self.program
        root = Path(self.folder.name) / "second"
        root.mkdir()
        second = Program(root)
        self.addCleanup(second.close)
        shared = first.root / "shared"
        for program in (first, second):
            # One name for every page: the two programs take it from each other.
            program.edit_job(1, szSaveFolder=f"{shared}/", szFileNameTemplate="Page", bOverWrite=0,
                             nScanResolution=600, bOpenfile=0)
        first.start()
        first.ctl("load", *first.make_sheets(5, "first"))
        first.ctl("press", 1)
        wait_until(lambda: "page 1 written" in first.log(), what="the first program's batch")
        # The second program's start-up clean-up runs while the first one writes.
        second.start()
        second.ctl("load", *second.make_sheets(5, "second"))
        second.ctl("press", 1)
        first.wait_for_job_end(1)
        second.wait_for_job_end(1)
        pages = sorted(shared.iterdir())
        self.assertEqual(len(pages), 10, [page.name for page in pages])
        for page in pages:
            self.assertRegex(page.name, r"^Page(_\d{3})?\.jpg$")
            self.assertEqual(image_size(page), tuple(round(i * 600) for i in SHEET_INCHES))
        self.assertEqual(first.leftover_pages() + second.leftover_pages(), [])

    def test_a_refused_scan_leaves_open_after_scanning_stored(self):
        # The empty feeder makes the hardware layer refuse the scan. Not opening the folder is
        # that job's alone: the stored setting stays, and the button's next job opens its folder.
        p = self.program
        p.edit_preference(nPromptBigImageMemory=0)
        p.start()
        p.ctl("press", 1)
        wait_until(lambda: "There is no paper in the feeder" in p.printed(), what="the refusal")
        self.assertEqual(p.job_setting(1, "bOpenfile"), "1")
        p.ctl("load", *p.make_sheets(1))
        ended = p.jobs_ended(1)
        p.ctl("press", 1)
        p.wait_for_job_end(1, ended + 1)
        wait_until(lambda: p.opened_paths(), what="the next job's folder opened")
        opened = [Path(path.replace("file://", "")).resolve() for path in p.opened_paths()]
        self.assertEqual(opened, [p.pictures.resolve()])
        self.assertEqual(p.job_setting(1, "bOpenfile"), "1")

    def test_printing_uses_the_resolution_the_pages_were_scanned_at(self):
        # Stored at 1200 dpi, scanned at the model's 600: a black sheet must still fill the page.
        cups = self.print_to_private_office_queue()
        p = self.program
        p.edit_job(4, bDeleteBackupImage=0, nScanResolution=1200)
        p.start()
        self.assertEqual(p.state()["model"].split(" ")[0], "DS-360", "a model of at most 600 dpi")
        sheet = p.root / "black.jpg"
        width, height = (int(inches * SHEET_DPI) for inches in SHEET_INCHES)
        subprocess.run(["convert", "-size", f"{width}x{height}", "xc:black", "-units", "PixelsPerInch",
                        "-density", str(SHEET_DPI), str(sheet)], check=True)
        p.ctl("load", sheet)
        p.ctl("press", 4)
        wait_until(lambda: cups.jobs("completed") and cups.idle(), what="the print job")
        gray = subprocess.run(["pdftoppm", "-r", "10", "-gray", "-singlefile", str(cups.output_of("Office"))],
                              check=True, capture_output=True).stdout
        pixels = gray.split(b"\n", 3)[3]
        dark = sum(1 for value in pixels if value < 128) / len(pixels)
        self.assertGreater(dark, 0.6, "the page printed at its size, not at half of it")

    def test_unplug_stops_jobs_and_plug_brings_them_back(self):
        p = self.program
        p.start()
        p.ctl("unplug")
        wait_until(lambda: "scanner removed, button polling stopped" in p.log(), what="the removal")
        self.assertEqual(p.state()["plugged"], "no")
        p.ctl("plug")
        wait_until(lambda: "scanner present, button polling started" in p.log(), what="the arrival")
        p.ctl("load", *p.make_sheets(3))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 3)

    def test_no_paper_tells_the_user_and_the_next_job_runs(self):
        p = self.program
        p.start()
        p.ctl("press", 1)
        wait_until(lambda: "notice:" in p.log(), what="the no-paper notice")
        self.assertEqual(p.outputs("jpg"), [])
        p.ctl("load", *p.make_sheets(1))
        ended = p.jobs_ended(1)
        p.ctl("press", 1)
        p.wait_for_job_end(1, ended + 1)
        self.assertEqual(len(p.outputs("jpg")), 1)
        self.assertIsNone(p.process.poll())

    def test_second_start_ends_at_once(self):
        p = self.program
        p.start()
        other_run = p.root / "run-other"
        other_run.mkdir(mode=0o700)
        environments = {"same environment": p.env,
                        "another runtime folder": dict(p.env, XDG_RUNTIME_DIR=str(other_run)),
                        "no runtime folder": {k: v for k, v in p.env.items() if k != "XDG_RUNTIME_DIR"}}
        for name, env in environments.items():
            with self.subTest(name):
                second = subprocess.run([str(p.dist / "Quillon")], env=env, capture_output=True, timeout=WAIT_SECONDS,
                                        text=True)
                self.assertEqual(second.returncode, 0)
                self.assertIsNone(p.process.poll())
                self.assertEqual(p.state()["plugged"], "yes")
                self.assertIn("Quillon is already running (runtime folder ", second.stderr)
        self.assertIn("Quillon is already running (runtime folder ", p.log())

    def test_sigterm_at_the_continue_prompt_finishes_the_job(self):
        p = self.program
        p.start()
        p.ctl("load", *p.make_sheets(2))
        p.ctl("press", 2)
        p.wait_for_continue_question()
        self.assertEqual(p.terminate(), 0)
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assert_pdf_pages(pdfs[0], 2)
        self.assertEqual(p.job_setting(2, "nFileNameSN"), "2")
        self.assertEqual(p.leftover_pages(), [])

    def test_sigterm_during_a_batch_keeps_every_page_written(self):
        p = self.program
        p.edit_job(1, nScanResolution=600)
        p.start()
        p.ctl("load", *p.make_sheets(8))
        p.ctl("press", 1)
        wait_until(lambda: "batch started" in p.log(), what="the batch")
        self.assertEqual(p.terminate(), 0)
        jpegs = p.outputs("jpg")
        for jpeg in jpegs:
            self.assertEqual(image_size(jpeg), tuple(round(i * 600) for i in SHEET_INCHES))
        # The job was saved at its end: the serial covers every name the scanner asked for,
        # also those of pages the cancel stopped before they were written.
        self.assertGreaterEqual(int(p.job_setting(1, "nFileNameSN")), len(jpegs) + 1)
        self.assertEqual(p.job_setting(1, "szSaveFolder"), f"{p.pictures}/")
        self.assertEqual(p.leftover_pages(), [])

    def test_a_page_the_scanner_cannot_read_is_reported_with_the_pages_saved(self):
        p = self.program
        p.edit_job(2, bContinuousScan=0)
        p.start()
        sheets = p.make_sheets(4)
        sheets[2].write_bytes(b"\xff\xd8\xff\xe0 these are not the bytes of a picture" * 20)
        p.ctl("load", *sheets)
        p.ctl("press", 2)
        p.wait_for_job_end(2)
        notice = wait_until(lambda: re.search(r"notice: (The scan failed|A page could not be read)[^\n]*\n" + STAMP +
                                              r"Page \d+ of this scan could not be read\.\n" + STAMP +
                                              r"Pages saved: (\d+)",
                                              p.log()),
                            what="the scan's failure to be told")
        saved = int(notice.group(2))
        self.assertIn(saved, (2, 3), "the pages read before the bad sheet, and one rendered beside it")
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assert_pdf_pages(pdfs[0], saved)
        self.assertIn(f"{pdfs[0]}, {saved} pages", p.log())
        self.assertIn("Pages saved:", p.printed(), "headless, the notice is printed")

    def test_an_unreadable_first_sheet_is_named_and_the_next_press_works_once_it_is_out(self):
        p = self.program
        p.start()
        feeder = Path(p.state()["feeder"].split(" pages in ", 1)[1])
        feeder.mkdir(parents=True, exist_ok=True)
        header = bytes.fromhex("ffd8ffe000104a46494600010100000100010000")
        ihdr = b"IHDR" + struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
        bomb = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + ihdr + struct.pack(">I", zlib.crc32(ihdr)) +
                struct.pack(">I", 0) + b"IEND" + struct.pack(">I", zlib.crc32(b"IEND")))
        unreadable = p.root / "locked.jpg"
        unreadable.write_bytes(p.make_sheets(1, name="locked")[0].read_bytes())
        unreadable.chmod(0)
        kinds = {"an empty file": (".jpg", b""), "a JPEG of its header alone": (".jpg", header + b"\xff\xd9"),
                 "a picture declaring 100000 by 100000 pixels": (".png", bomb)}
        if os.geteuid() != 0:  # the superuser reads every file
            kinds["a link to a file the user cannot read"] = (".jpg", None)
        pages = 0
        presses = 0
        for what, (suffix, content) in kinds.items():
            with self.subTest(what):
                bad = feeder / f"000000{suffix}"
                if content is None:
                    bad.symlink_to(unreadable)
                else:
                    bad.write_bytes(content)
                p.ctl("load", *p.make_sheets(1))
                # Every press is taken and told of the sheet, for as long as it stays in the feeder.
                for told in (1, 2):
                    notices_before = p.log().count("Page 1 of this scan could not be read.")
                    p.ctl("press", 1)
                    presses += 1
                    p.wait_for_job_end(1, presses)
                    wait_until(lambda: p.log().count("Page 1 of this scan could not be read.") > notices_before,
                               what=f"notice {told} naming the unreadable page")
                    self.assertRegex(p.log(), r"notice: A page could not be read[^\n]*\n" + STAMP +
                                              r"Page 1 of this scan could not be read\.\n" + STAMP + r"Pages saved: 0")
                    self.assertEqual(len(p.outputs("jpg")), pages)
                bad.unlink()
                p.ctl("press", 1)
                presses += 1
                pages += 1
                p.wait_for_job_end(1, presses)
                self.assertEqual(len(p.outputs("jpg")), pages)
                self.assertEqual(p.state()["feeder"].split(" ")[0], "0")
        self.assertIsNone(p.process.poll())

    def test_a_question_is_printed_and_answered_on_the_terminal(self):
        # Each case: the job's button, what makes it ask, the answer typed, and the output.
        cases = [("big-image question, answered Scan", 1, {"nBigImageMinPixels": "1000"}, "1) Scan", "1", "jpg", 2),
                 ("continue question, answered Finish", 2, {}, "3) Finish", "3", "pdf", 1)]
        for what, button, layer, answer_line, typed, suffix, outputs in cases:
            with self.subTest(what):
                p = Program(Path(self.folder.name) / f"terminal{button}")
                self.addCleanup(p.close)
                for key, value in layer.items():
                    p.set_layer_setting(key, value)
                typing = p.start_on_terminal()
                self.addCleanup(os.close, typing)
                p.ctl("load", *p.make_sheets(2))
                p.ctl("press", button)
                wait_until(lambda: answer_line in p.printed() and "Type the number" in p.printed(),
                           what="the question on the terminal")
                self.assertIn("Quillon asks:", p.printed())
                self.assertIn("question: ", p.log())
                self.assertEqual(p.outputs(suffix), [])
                os.write(typing, f"{typed}\n".encode())
                p.wait_for_job_end(button)
                self.assertEqual(len(p.outputs(suffix)), outputs)
                self.assertIn(f"question answered on the terminal: {typed}", p.log())
                if suffix == "pdf":
                    self.assertEqual(p.job_setting(button, "nFileNameSN"), "2")
                    self.assert_pdf_pages(p.outputs("pdf")[0], 2)

    def test_exit_signals_end_the_program_whatever_question_is_open(self):
        # The big-image question is asked on the program's own window thread, where an unseen
        # question used to keep the program from ever reaching its end.
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                p = Program(Path(self.folder.name) / number.name)
                self.addCleanup(p.close)
                p.set_layer_setting("nBigImageMinPixels", "1000")
                p.start()
                p.ctl("load", *p.make_sheets(1))
                p.ctl("press", 1)
                wait_until(lambda: "2) Don't scan" in p.printed(), what="the big-image question")
                p.process.send_signal(number)
                self.assertEqual(p.process.wait(timeout=60), 0)
                self.assertEqual(p.outputs("jpg"), [], "the question was answered as Cancel")

    def test_the_temporary_folder_goes_at_exit_and_so_do_those_of_gone_runs(self):
        p = self.program
        finished = subprocess.Popen(["true"])  # its process id names no process once it has ended
        finished.wait()
        stale = p.tmp / f"Quillon-{finished.pid}-abcdef"
        stale.mkdir(mode=0o700)
        (stale / "QLunwritten.jpg").touch()
        kept = p.tmp / f"Quillon-{finished.pid}-ghijkl"
        kept.mkdir(mode=0o700)
        (kept / "QLpage.jpg").write_bytes(b"a page that no output took in")
        alive = p.tmp / f"Quillon-{os.getpid()}-mnopqr"
        alive.mkdir(mode=0o700)
        p.edit_job(2, bContinuousScan=0)
        p.start()
        p.ctl("load", *p.make_sheets(2))
        p.ctl("press", 2)
        p.wait_for_job_end(2)
        self.assertEqual(len(p.temp_folders()), 2, "this run's own folder for its pages")
        self.assertEqual(p.terminate(), 0)
        self.assertEqual(p.temp_folders(), [alive.name])
        recovered = sorted(p.pictures.glob("Recovered_*"))
        self.assertEqual([page.read_bytes() for page in recovered], [b"a page that no output took in"])

    def test_pages_of_a_run_killed_before_their_text_was_recognised_reach_the_pictures_folder(self):
        p = self.program
        p.set_destination(2, 4)
        p.edit_job(2, szFileFormat="TXT", szOCRLanguage="English", bContinuousScan=1)
        p.start()
        p.ctl("load", *p.make_sheets(2, "killed"))
        p.ctl("press", 2)
        # At the continue prompt the pages wait in the private folder for the recognition.
        p.wait_for_continue_question()
        wait_until(lambda: len(p.leftover_pages()) == 2, what="the pages in the private folder")
        killed = p.temp_folders()
        p.process.kill()
        p.process.wait()
        p.output.close()
        p.start()
        wait_until(lambda: len(list(p.pictures.glob("Recovered_*.jpg"))) == 2, what="the pages taken out")
        self.assertEqual(p.leftover_pages(), [])
        self.assertFalse(set(killed) & set(p.temp_folders()), "the killed run's folder went")
        for page in p.pictures.glob("Recovered_*.jpg"):
            self.assertEqual(image_size(page), self.expected_page_size())
        wait_until(lambda: "Quillon ended before it had saved" in p.printed(), what="the notice")
        self.assertIn(f"2 pages are now in \"{p.pictures}\"", p.printed())


if __name__ == "__main__":
    unittest.main()
