#!/usr/bin/env python3
"""Quillon's start with damaged or hostile files, headless: each start goes on with defaults
and a log line, or ends with a printed reason and a status, and never waits unseen."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import WAIT_SECONDS, Program, wait_until  # noqa: E402


def nested_list(depth):
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n<List>' + "<Item>" * depth + "/deep"
            + "</Item>" * depth + "</List>\n")


def user_file(p, name):
    p.edit_job(1)  # the user folder with the shipped defaults
    return p.user_folder / name


def german_with_huge_texts(p):
    preference = user_file(p, "Preference.xml")
    preference.write_text(preference.read_text().replace("<nOSDLanguage>0<", "<nOSDLanguage>1031<"))
    (p.dist / "Brastel" / "de-de.ini").write_text(";" * (6 << 20) + "\n")


def loaded_end(elf):
    """Where the last segment the system maps from a 64-bit ELF file ends."""
    phoff, = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    end = 0
    for n in range(phnum):
        kind, _flags, offset, _vaddr, _paddr, filesz = struct.unpack_from("<IIQQQQ", elf, phoff + n * phentsize)
        if kind == 1:  # PT_LOAD
            end = max(end, offset + filesz)
    return end


def fifo(path):
    if path.exists():
        path.unlink()
    os.mkfifo(path)


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-start-", ignore_cleanup_errors=True)
        self.root = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def program(self, name):
        p = Program(self.root / name)
        self.addCleanup(p.close)
        return p

    def run_one_job(self, p):
        p.start()
        p.ctl("load", *p.make_sheets(1))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 1)

    def test_hostile_settings_files_leave_the_start_and_the_jobs_working(self):
        cases = {
            "SavePathList.xml of 60,000 nested items":
                lambda p: user_file(p, "SavePathList.xml").write_text(nested_list(60000)),
            "SavePathList.xml of 200,000 nested items":
                lambda p: user_file(p, "SavePathList.xml").write_text(nested_list(200000)),
            "a FIFO for SavePathList.xml": lambda p: fifo(user_file(p, "SavePathList.xml")),
            "a FIFO for Preference.xml": lambda p: fifo(user_file(p, "Preference.xml")),
            "a FIFO for a job file": lambda p: fifo(user_file(p, "Button_3_Cfg.xml")),
            "a FIFO for the English texts": lambda p: fifo(p.dist / "Brastel" / "en-us.ini"),
            "a language file of 6 MiB": german_with_huge_texts,
        }
        for name, make in cases.items():
            with self.subTest(name):
                p = self.program(name.replace(" ", "_").replace(",", ""))
                make(p)
                self.run_one_job(p)
                self.assertEqual(p.terminate(), 0)

    def test_a_damaged_job_file_is_named_kept_aside_and_the_default_job_runs(self):
        p = self.program("damaged")
        p.edit_job(1)
        job = p.job_file(1)
        job.write_bytes(job.read_bytes()[:1000])
        self.run_one_job(p)
        aside = job.with_name(job.name + ".damaged")
        self.assertEqual(len(aside.read_bytes()), 1000)
        printed = p.printed()
        self.assertIn("A job file was damaged and has been kept aside", printed)
        self.assertIn(str(aside), printed)

    def test_a_missing_layer_or_model_folder_is_printed_not_waited_on(self):
        p = self.program("no-layer")
        (p.dist / "HLD" / "Fenrowe.so").unlink()
        process = subprocess.Popen([str(p.dist / "Quillon")], env=p.env, cwd=p.root, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True)
        self.addCleanup(process.kill)
        line = ""
        while "Dll load failed!" not in line:
            line = process.stdout.readline()
            self.assertNotEqual(line, "", "the program ended without saying the library is missing")
        self.assertIsNone(process.poll(), "the start goes on without the scanner")
        process.kill()
        process.wait()
        process.stdout.close()

        p = self.program("no-models")
        shutil.rmtree(p.dist / "HLD" / "MLD")
        (p.dist / "HLD" / "MLD").mkdir()
        ended = subprocess.run([str(p.dist / "Quillon")], env=p.env, capture_output=True, text=True,
                               timeout=WAIT_SECONDS)
        self.assertIn("Not find Scanner in MLD path!", ended.stdout)
        self.assertEqual(ended.returncode, 1)

    def test_two_program_folders_of_one_user_share_one_lock(self):
        p = self.program("first")
        p.start()
        other = self.program("second")
        second = subprocess.run([str(other.dist / "Quillon")], env=p.env, capture_output=True, text=True,
                                timeout=WAIT_SECONDS)
        self.assertEqual(second.returncode, 0)
        self.assertIn("Quillon is already running", second.stderr)
        self.assertIsNone(p.process.poll())

    def test_a_lock_that_cannot_be_taken_is_no_second_instance(self):
        p = self.program("no-lock")
        blocked = p.root / "state-is-a-file"
        blocked.write_text("")
        ended = subprocess.run([str(p.dist / "Quillon")], env=dict(p.env, XDG_STATE_HOME=str(blocked)),
                               capture_output=True, text=True, timeout=WAIT_SECONDS)
        self.assertEqual(ended.returncode, 1)
        self.assertIn("Quillon cannot take its instance lock", ended.stderr)
        self.assertNotIn("already running", ended.stderr)

    def test_a_truncated_ocr_engine_starts_the_program_without_ocr(self):
        p = self.program("cut-ocr")
        engine = p.dist / "OCR Engine" / "ZvOCRSDK_Core.so"
        data = engine.read_bytes()
        engine.unlink()  # the copy may share its inode with the installed one
        engine.write_bytes(data[:loaded_end(data) // 2])
        self.run_one_job(p)
        self.assertIn("the program runs without OCR", p.log())
        self.assertIn("cut short", p.log())

    def test_a_backslash_in_the_program_folder_keeps_the_captions(self):
        p = self.program("back\\slash")
        p.start()
        p.ctl("press", 1)  # no paper: the notice comes from the message table
        wait_until(lambda: "There is no paper in the feeder" in p.log(), what="the no-paper notice")

    def test_the_layer_finds_its_models_where_PathMLD_says(self):
        p = self.program("path-mld")
        (p.dist / "HLD" / "MLD").rename(p.dist / "Models")
        p.set_layer_setting("PathMLD", "Models")
        self.run_one_job(p)

    def test_the_user_folder_is_made_only_where_PathHKCfg_says(self):
        p = self.program("path-hkcfg")
        shutil.copytree(p.dist / "HKCfg", p.dist / "Settings")
        p.set_layer_setting("PathHKCfg", "Settings")
        p.start()
        user = p.user_folder.name
        wait_until(lambda: (p.dist / "Settings" / user / "Preference.xml").exists(), what="the user folder")
        self.assertFalse((p.dist / "HKCfg" / user).exists())

    def test_sigterm_during_an_ocr_job_ends_soon_and_keeps_every_page(self):
        p = self.program("ocr-exit")
        p.set_destination(1, 4)
        p.edit_job(1, szOCRLanguage="English", szFileFormat="TXT", bContinuousScan=0)
        p.start()
        p.ctl("load", *p.make_sheets(8, "text"))
        p.ctl("press", 1)
        wait_until(lambda: "page 8 written" in p.log(), what="the batch's last page")
        # The end used to wait up to two minutes for the recognition of every page.
        self.assertEqual(p.terminate(timeout=60), 0)
        # A conversion cut short by the end leaves its pages where the user finds them.
        kept = len(p.outputs("txt")) + len(p.outputs("jpg")) + len(p.leftover_pages())
        self.assertEqual(kept, 8, "each page is in a text file, or kept as an image")


if __name__ == "__main__":
    unittest.main()
