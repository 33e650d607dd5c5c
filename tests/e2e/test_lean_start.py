#!/usr/bin/env python3
"""What the installed program loads as it starts, headless: the libraries that only a
recognition or a mail needs stay out of the process until one is asked for."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import Program, wait_until  # noqa: E402

# The last step of the start: the host window opens the scanners once its tray icon is up.
STARTED = "Init: opened"


def mapped_files(pid):
    return {line.split()[-1] for line in Path(f"/proc/{pid}/maps").read_text().splitlines()
            if line.split()[-1].startswith("/")}


class LeanStartTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-lean-", ignore_cleanup_errors=True)
        self.p = Program(Path(self.folder.name))

    def tearDown(self):
        self.p.close()
        self.folder.cleanup()

    def test_a_started_program_has_loaded_neither_tesseract_nor_libcurl(self):
        self.p.start()
        wait_until(lambda: STARTED in self.p.log(), what="the end of the start")
        files = mapped_files(self.p.process.pid)
        for library in ("ZvOCRSDK_Recognition.so", "libtesseract.so", "liblept.so", "libcurl.so"):
            with self.subTest(library=library):
                self.assertFalse([name for name in files if Path(name).name.startswith(library)])
        self.assertEqual(self.p.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
