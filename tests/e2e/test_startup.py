#!/usr/bin/env python3
"""Quillon's start with damaged or hostile files, headless: each start goes on with defaults
and a log line, or ends with a printed reason and a status, and never waits unseen."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import WAIT_SECONDS, Program, wait_until  # noqa: E402

# A start is ready in a few seconds, a sanitizer build's on a loaded machine in some more; a
# start that waits on a file waits for ever or for most of a minute.
START_SECONDS = 40.0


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


# Far past every bound the readers set; sparse, so that it costs no disk.
HUGE = 300 << 20


def huge_line(path, text=""):
    """path holds text, then a line of 300 MB (of NULs, which the file system stores as a hole)."""
    with open(path, "w") as file:
        file.write(text)
        file.seek(len(text.encode()) + HUGE)
        file.write("\n")


def hiding_nest(opening):
    """Markup whose quote a naive scan reads as running to the end, before 100,000 nested items
    and a quote."""
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n' + opening + "<List>" + "<Item>" * 100000
            + "</Item>" * 100000 + '</List>\n"\n')


def many_attributes(count):
    return ('<?xml version="1.0" encoding="UTF-8" ?>\n<cfg' + "".join(f' a{n}=""' for n in range(count))
            + "><szSelectScannerName /></cfg>\n")


def model_listed_first(p, make):
    """Model folders whose model.ini make() spoils, one of them listed before the one good model,
    so that the layer tries it first (the program lists them as os.listdir does); its name, for
    the log line that says why it was passed over."""
    models = p.dist / "HLD" / "MLD"
    shutil.rmtree(models / "FB-1200")
    hostile = [f"Hostile-{n}" for n in range(9)]  # with the good one, as many as the layer is given
    for name in hostile:
        shutil.copytree(models / "DS-360", models / name)
        make(models / name / "model.ini")
    good = "DS-360"
    for attempt in range(20):
        listed = os.listdir(models)
        first = min(hostile, key=listed.index)
        if listed.index(first) < listed.index(good):
            return first
        (models / good).rename(models / f"Good-{attempt}")  # another name, another place in the listing
        good = f"Good-{attempt}"
    raise AssertionError("no spoilt model folder could be listed before the good one")


def language(p, language_id, file, make):
    p.edit_preference(nOSDLanguage=language_id)
    make(p.dist / "Brastel" / file)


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
        def pdf_job(p):
            p.edit_job(1, szFileFormat="PDF")

        # name: (what spoils the program folder, the output of button 1, what the log says of it)
        cases = {
            "SavePathList.xml of 60,000 nested items":
                (lambda p: user_file(p, "SavePathList.xml").write_text(nested_list(60000)), "jpg", None),
            "SavePathList.xml of 200,000 nested items":
                (lambda p: user_file(p, "SavePathList.xml").write_text(nested_list(200000)), "jpg", None),
            "a FIFO for SavePathList.xml": (lambda p: fifo(user_file(p, "SavePathList.xml")), "jpg", None),
            "a FIFO for Preference.xml": (lambda p: fifo(user_file(p, "Preference.xml")), "jpg", None),
            "a FIFO for a job file": (lambda p: fifo(user_file(p, "Button_3_Cfg.xml")), "jpg", None),
            "a FIFO for the English texts": (lambda p: fifo(p.dist / "Brastel" / "en-us.ini"), "jpg", None),
            "a language file of 6 MiB": (german_with_huge_texts, "jpg", None),
            "a quoted processing instruction before a nest in Preference.xml":
                (lambda p: user_file(p, "Preference.xml").write_text(hiding_nest('<?q "?>')), "jpg", None),
            "a quoted tag before a nest in the job file":
                (lambda p: user_file(p, "Button_0_Cfg.xml").write_text(hiding_nest('<1 ">')), "jpg",
                 "A job file was damaged and has been kept aside"),
            "a quoted processing instruction before a nest in SavePathList.xml":
                (lambda p: user_file(p, "SavePathList.xml").write_text(hiding_nest('<?q "?>')), "jpg", None),
            "100,000 attributes on the root of Preference.xml":
                (lambda p: user_file(p, "Preference.xml").write_text(many_attributes(100000)), "jpg", None),
            "a model folder whose name is not UTF-8":
                (lambda p: os.mkdir(bytes(p.dist / "HLD" / "MLD") + b"/Mod\xe9le"), "jpg",
                 "a model folder whose name is not UTF-8 is passed over"),
            "a FIFO for Fenrowe.ini": (lambda p: fifo(p.dist / "HLD" / "Fenrowe.ini"), "jpg",
                                       "Fenrowe.ini is not read: it is not a regular file"),
            "a line of 300 MB in Fenrowe.ini":
                (lambda p: huge_line(p.dist / "HLD" / "Fenrowe.ini", (p.dist / "HLD" / "Fenrowe.ini").read_text()),
                 "jpg", "Fenrowe.ini is not read: it is larger than"),
            "a FIFO for a model.ini": (lambda p: model_listed_first(p, fifo), "jpg", "not a regular file"),
            "a line of 300 MB in a model.ini":
                (lambda p: model_listed_first(p, lambda ini: huge_line(ini, ini.read_text())), "jpg", "larger than"),
            "a FIFO for user-dirs.dirs":
                (lambda p: (p.home / ".config").mkdir() or fifo(p.home / ".config" / "user-dirs.dirs"), "jpg",
                 "user-dirs.dirs is not a regular file"),
            "a FIFO for the English texts of a PDF job":
                (lambda p: (pdf_job(p), language(p, 1033, "en-us.ini", fifo)), "pdf",
                 "en-us.ini cannot be read (it is not a regular file, or too large): no texts can be shown"),
            "a FIFO for the German texts of a PDF job":
                (lambda p: (pdf_job(p), language(p, 1031, "de-de.ini", fifo)), "pdf",
                 "de-de.ini cannot be read (it is not a regular file, or too large): the texts are shown in English"),
            "a line of 300 MB in the German texts of a PDF job":
                (lambda p: (pdf_job(p), language(p, 1031, "de-de.ini",
                                                 lambda ini: huge_line(ini, ini.read_text() + "X="))), "pdf", None),
        }
        for number, (name, (make, suffix, logged)) in enumerate(cases.items()):
            with self.subTest(name):
                # Short: the scanner's channel is a socket in the folder, and its path has a limit.
                p = self.program(f"case{number}")
                make(p)
                started = time.monotonic()
                p.start()
                # Each of these files used to hold the start for ever or for most of a minute.
                self.assertLess(time.monotonic() - started, START_SECONDS, "the start waited on the file")
                p.ctl("load", *p.make_sheets(1))
                p.ctl("press", 1)
                p.wait_for_job_end(1)
                self.assertEqual(len(p.outputs(suffix)), 1)
                if logged:
                    self.assertIn(logged, p.log())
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
