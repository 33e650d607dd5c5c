#!/usr/bin/env python3
"""Quillon's failures end to end, headless on the virtual scanner: each case is a job that
cannot go as its settings say. Every case checks what the person who scanned is told (the
terminal's "Quillon says:" notice) and where every page and output is, in which format."""

import os
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import (JOB_DPI, SHEET_INCHES, Program, full_small_disk_at, image_size, pdf_info,  # noqa: E402
                          skip_without_tool, wait_until)

FOLDER, EMAIL, PDF, OCR, APPLICATION = 0, 1, 3, 4, 5
MAIL_FAILED = "The e-mail could not be sent."
OCR_FAILED = "The text of the scanned pages could not be recognised"
PDF_FAILED = "The PDF could not be made."
SAVE_FAILED = "The scanned pages could not be saved in the job's folder."


def closed_port():
    """A loopback port that nothing listens on: the mail server that is down."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def user_file_mode():
    """The mode a file the user makes gets: read-write for all, less the umask."""
    umask = os.umask(0o22)
    os.umask(umask)
    return 0o666 & ~umask


def tiff_pages(path):
    out = subprocess.run(["identify", str(path)], check=True, capture_output=True, text=True).stdout
    return len(out.splitlines())


@dataclass
class Case:
    name: str
    destination: int
    job: dict
    # What the notice holds: "{pictures}", "{scans}" and "{tmp}" ($TMPDIR) stand for the folders.
    told: list
    # (suffix, count) of the files in the pictures folder once the job has ended.
    outputs: tuple
    layer: dict = field(default_factory=dict)
    full_save_folder: bool = False
    full_temp_folder: bool = False
    without_converter: bool = False
    pages: int = 2


CASES = [
    Case("ocr_language_not_installed", OCR, dict(szFileFormat="TXT", szOCRLanguage="Klingon"),
         [OCR_FAILED, "is not installed", 'The files are in "{pictures}"'], ("jpg", 2)),
    Case("ocr_language_empty", OCR, dict(szFileFormat="RTF", szOCRLanguage=""),
         [OCR_FAILED, "names no OCR language", 'The files are in "{pictures}"'], ("jpg", 2)),
    Case("mail_server_down", EMAIL, dict(szFileFormat="PDF"),
         [MAIL_FAILED, 'The files are in "{pictures}"'], ("pdf", 2),
         layer=dict(SmtpUrl=f"smtp://127.0.0.1:{closed_port()}", Tls="none", From="scanner@example.org",
                    To="office@example.org")),
    Case("mail_without_recipient", EMAIL, dict(szFileFormat="JPG"),
         [MAIL_FAILED, 'The files are in "{pictures}"'], ("jpg", 2),
         layer=dict(SmtpUrl=f"smtp://127.0.0.1:{closed_port()}", Tls="none", From="scanner@example.org", To="")),
    Case("application_job_without_application", APPLICATION, dict(szFileFormat="PDF", szApplication=""),
         ["no application is chosen", 'The files are in "{pictures}"'], ("pdf", 2)),
    Case("full_save_folder_multi_page_tiff", FOLDER, dict(szFileFormat="Multi-page TIFF"),
         [SAVE_FAILED, 'Not saved in "{scans}"', 'The files are in "{pictures}"'], ("tif", 1),
         full_save_folder=True),
    Case("full_save_folder_multi_page_pdf", PDF, dict(szFileFormat="Multi-page PDF"),
         [SAVE_FAILED, 'Not saved in "{scans}"', 'The files are in "{pictures}"'], ("pdf", 1),
         full_save_folder=True),
    Case("full_save_folder_rtf", OCR, dict(szFileFormat="RTF", szOCRLanguage="English"),
         [SAVE_FAILED, 'Not saved in "{scans}"', 'The files are in "{pictures}"'], ("rtf", 2),
         full_save_folder=True),
    Case("pdf_without_converter", PDF, dict(szFileFormat="Multi-page PDF"),
         [PDF_FAILED, "ReRuvevur2.so", 'The files are in "{pictures}"'], ("jpg", 2), without_converter=True),
    Case("full_temporary_folder", FOLDER, dict(szFileFormat="PDF"),
         ["could not be written in the temporary folder: its disk is full", '"{tmp}/Quillon-'], ("pdf", 0),
         full_temp_folder=True),
    Case("unknown_tiff_compression", FOLDER, dict(szFileFormat="TIFF", szCompressionOption="Zip"),
         ["written uncompressed", '"Zip"'], ("tif", 2)),
]


class FailureTable(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-failures-", ignore_cleanup_errors=True)
        self.addCleanup(self.folder.cleanup)

    @staticmethod
    def expected_page_size():
        return tuple(round(inches * JOB_DPI) for inches in SHEET_INCHES)

    def run_case(self, case):
        p = Program(Path(self.folder.name) / case.name)
        self.addCleanup(p.close)
        for key, value in case.layer.items():
            p.set_layer_setting(key, value)
        if case.without_converter:
            (p.dist / "ReRuvevur2.so").unlink()
        scans = p.root / "scans"
        scans.mkdir()
        enter = None
        if case.full_save_folder or case.full_temp_folder:
            enter = full_small_disk_at(scans if case.full_save_folder else p.tmp)
            if subprocess.run(["true"], preexec_fn=enter).returncode != 0:
                skip_without_tool(self, "no file system of the test's own can be mounted here")
        button = 1
        p.set_destination(button, case.destination)
        save_folder = f"{scans}/" if case.full_save_folder else ""
        p.edit_job(button, szSaveFolder=save_folder, szFileNameTemplate=case.name, bContinuousScan=0,
                   bOpenfile=1, bOpenImage=0, **case.job)
        p.start(preexec_fn=enter)
        p.ctl("load", *p.make_sheets(case.pages, case.name))
        p.ctl("press", button)
        told = [text.format(pictures=p.pictures, scans=scans, tmp=p.tmp) for text in case.told]
        # Recognition takes its time on a loaded machine.
        wait_until(lambda: all(text in p.printed() for text in told), timeout=300,
                   what=f"the notice of {case.name}: {told}")
        self.assertIn("Quillon says:", p.printed())
        self.assertNotIn("Check the scanner", p.printed())
        p.wait_for_job_end(button, timeout=300)
        suffix, count = case.outputs
        if count > 0:
            opened = Path(p.opened_paths()[0].replace("file://", "")).resolve()
            self.assertEqual(opened, p.pictures.resolve(), "the folder opened holds the files")
        made = p.outputs(suffix)
        self.assertEqual(len(made), count, sorted(p.pictures.glob("*")))
        if count > 0:
            self.assert_every_page_is_in(made, suffix, case.pages)
        for path in made:
            self.assertEqual(oct(stat.S_IMODE(path.stat().st_mode)), oct(user_file_mode()), path.name)
        self.assertEqual(p.leftover_pages(), [], "no page stays in the private folder")
        if case.full_save_folder:
            seen = Path(f"/proc/{p.process.pid}/root{scans}")
            self.assertEqual([entry.name for entry in seen.iterdir()], ["filler"], "nothing half-written stays")
        self.assertIsNone(p.process.poll())

    def assert_every_page_is_in(self, made, suffix, pages):
        if suffix == "jpg":
            for page in made:
                self.assertEqual(image_size(page), self.expected_page_size())
        elif suffix == "tif":
            self.assertEqual(sum(tiff_pages(path) for path in made), pages)
        elif suffix == "pdf":
            self.assertEqual(sum(int(pdf_info(path)["Pages"]) for path in made), pages)
        else:
            for document in made:
                self.assertGreater(document.stat().st_size, 0)



class SilentServer:
    """A print server on a socket of its own that takes every connection and never answers."""

    def __init__(self, path: Path):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(path))
        self.listener.listen(16)
        self.path = path
        self.held = []
        self.taken = threading.Event()
        threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(connection)
            self.taken.set()

    def close(self):
        self.listener.close()
        for connection in self.held:
            connection.close()


class ExitsAndPeers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-exits-", ignore_cleanup_errors=True)
        self.addCleanup(self.folder.cleanup)

    def test_a_closed_terminal_ends_the_program_as_a_request_to_end_does(self):
        p = Program(Path(self.folder.name))
        self.addCleanup(p.close)
        p.start()
        p.ctl("load", *p.make_sheets(1))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        p.process.send_signal(signal.SIGHUP)
        self.assertEqual(p.process.wait(timeout=60), 0)
        self.assertEqual(len(p.outputs("jpg")), 1)
        self.assertEqual(p.temp_folders(), [], "the program cleaned up as at a request to end")

    def test_a_print_server_that_never_answers_keeps_no_exit_waiting(self):
        p = Program(Path(self.folder.name))
        self.addCleanup(p.close)
        server = SilentServer(p.root / "cups.sock")
        self.addCleanup(server.close)
        p.env = dict(p.env, CUPS_SERVER=str(server.path))
        p.edit_job(4, bDeleteBackupImage=0, szPrinterName="Office")
        p.start()
        p.ctl("load", *p.make_sheets(2))
        p.ctl("press", 4)
        self.assertTrue(server.taken.wait(timeout=180), "the print step asked the server")
        began = time.monotonic()
        p.process.send_signal(signal.SIGTERM)
        p.process.wait(timeout=60)
        self.assertLess(time.monotonic() - began, 30, "the exit waited for the server")
        self.assertEqual(len(p.outputs("jpg")), 2, "the pages are kept")


# One test a case, so that each is reported and can be run on its own.
for _case in CASES:
    setattr(FailureTable, f"test_{_case.name}", lambda self, case=_case: self.run_case(case))


if __name__ == "__main__":
    unittest.main()
