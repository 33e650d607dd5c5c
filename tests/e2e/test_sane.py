#!/usr/bin/env python3
"""Quillon end to end with SANE devices: the installed program with its shipped `SANE` model,
libsane pointed at a configuration of the test's own, and two backends: the tests' own
(quillontest, whose buttons, feeder, unplugging and exclusive open the test sets through files)
and libsane's own `test` backend for its frames."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import Program, image_size, pdf_info, skip_without_tool, wait_until  # noqa: E402

BACKEND_DIR = os.environ.get("QUILLON_TEST_SANE_BACKEND_DIR", "")
JOB_DPI = 300
# The test backend's whole area: Letter, 215.9 by 279.4 mm.
LETTER_PAGE = (round(8.5 * JOB_DPI), round(11 * JOB_DPI))


def use_sane(p: Program, backends):
    """Points libsane at a dll.conf of the test's own (no trailing colon: /etc/sane.d is not
    read) and the tests' backend first on the library path."""
    conf = p.root / "sane.d"
    conf.mkdir()
    (conf / "dll.conf").write_text("".join(f"{b}\n" for b in backends))
    device = p.root / "device"
    device.mkdir()
    library_path = os.pathsep.join(filter(None, [BACKEND_DIR, p.env.get("LD_LIBRARY_PATH", "")]))
    p.env.update(SANE_CONFIG_DIR=str(conf), LD_LIBRARY_PATH=library_path, QUILLON_TEST_SANE_DIR=str(device))
    return device


def gray_at(page, x_mm, y_mm):
    x, y = (round(mm / 25.4 * JOB_DPI) for mm in (x_mm, y_mm))
    out = subprocess.run(["convert", str(page), "-colorspace", "Gray", "-format", f"%[fx:int(255*p{{{x},{y}}})]",
                          "info:"], check=True, capture_output=True, text=True).stdout
    return int(out)


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-sane-", ignore_cleanup_errors=True)
        self.program = Program(Path(self.folder.name))

    def tearDown(self):
        self.program.close()
        self.folder.cleanup()


class SaneTest(ProgramTest):
    def setUp(self):
        super().setUp()
        if not BACKEND_DIR:
            skip_without_tool(self, "the tests' SANE backend was not built")
        self.device = use_sane(self.program, ["quillontest"])

    def feed(self, *sheets):
        (self.device / "sheets").write_text("".join(f"{s}\n" for s in sheets))

    def press(self, sensor):
        (self.device / f"press-{sensor}").touch()

    def start_on_sane(self):
        p = self.program
        p.start()
        wait_until(lambda: "SANE: opened quillontest:scanner" in p.log(), what="the SANE device")
        wait_until(lambda: p.state().get("model", "").startswith("SANE "), what="the SANE model to be open")

    def unplug(self):
        (self.device / "unplugged").touch()

    def plug_back(self):
        arrivals = self.program.log().count("scanner present, button polling started")
        (self.device / "unplugged").unlink()
        wait_until(lambda: self.program.log().count("scanner present, button polling started") > arrivals,
                   what="the scanner's arrival")

    def assert_letter_pages(self, count):
        pages = self.program.outputs("jpg")
        self.assertEqual(len(pages), count)
        for sheet, page in enumerate(pages):
            self.assertEqual(image_size(page), LETTER_PAGE)
            # The backend's black square of that sheet, where it lies on the scanner.
            left = 10 + 25 * (sheet % 7)
            self.assertLess(gray_at(page, left + 10, 20), 64, page.name)
            self.assertGreater(gray_at(page, left - 3, 20), 192, page.name)
            self.assertGreater(gray_at(page, left + 10, 33), 192, page.name)
        self.assertEqual(len({page.read_bytes() for page in pages}), count, "every sheet is its own page")
        return pages

    def test_a_sensor_press_runs_its_buttons_job_with_every_sheet(self):
        p = self.program
        p.edit_job(2, bContinuousScan=0)
        self.start_on_sane()
        self.assertIn("sane sensors: scan pdf email copy", p.ctl("state").stdout)
        self.feed("page", "page", "page")
        self.press("scan")
        p.wait_for_job_end(1)
        self.assertTrue(p.opened_paths(), "the save folder was opened")
        self.assert_letter_pages(3)
        self.assertEqual((self.device / "sheets").read_text(), "", "every sheet left the feeder")
        self.feed("page", "page")
        self.press("pdf")
        p.wait_for_job_end(2)
        self.assertEqual(int(pdf_info(p.outputs("pdf")[0])["Pages"]), 2)
        self.assertEqual(p.leftover_pages(), [])

    def test_an_empty_feeder_tells_the_user_and_scans_nothing(self):
        p = self.program
        self.start_on_sane()
        self.press("scan")
        p.wait_for_job_end(1)
        self.assertIn("There is no paper in the feeder", p.log())
        self.assertEqual(p.outputs("jpg"), [])
        self.feed("page")
        self.press("scan")
        p.wait_for_job_end(1, 2)
        self.assertEqual(len(p.outputs("jpg")), 1)

    def test_unplugged_while_idle_and_plugged_back_without_a_restart(self):
        p = self.program
        self.start_on_sane()
        self.unplug()
        wait_until(lambda: "scanner removed, button polling stopped" in p.log(), what="the removal")
        self.plug_back()
        self.feed("page", "page")
        self.press("scan")
        p.wait_for_job_end(1)
        self.assert_letter_pages(2)

    def test_unplugged_mid_batch_keeps_the_pages_and_tells_the_user(self):
        p = self.program
        self.start_on_sane()
        self.feed("page", "page", "unplug", "page")
        self.press("scan")
        wait_until(lambda: "scanner removed, button polling stopped" in p.log(), what="the removal")
        p.wait_for_job_end(1)
        self.assertIn("The scan failed", p.log())
        self.assertIn("Pages saved: 2", p.log())
        self.assert_letter_pages(2)
        self.plug_back()
        self.press("scan")
        p.wait_for_job_end(1, 2)
        self.assertEqual(len(p.outputs("jpg")), 3, "the sheet left in the feeder")

    def test_a_jam_ends_the_batch_with_the_pages_before_it(self):
        p = self.program
        self.start_on_sane()
        self.feed("page", "jam", "page")
        self.press("scan")
        p.wait_for_job_end(1)
        self.assertIn("The paper is jammed", p.log())
        self.assertIn("Pages saved: 1", p.log())
        self.assert_letter_pages(1)
        self.assertEqual((self.device / "sheets").read_text(), "page\n", "the sheet after the jam stays")

    def test_a_cancel_from_the_scanner_stops_the_frame_and_keeps_the_pages_before_it(self):
        p = self.program
        p.edit_preference(bEnableDirectScan=1)
        self.start_on_sane()
        # Some two seconds a sheet, so that the cancel meets a frame on its way.
        (self.device / "pace").write_text("5\n")
        self.feed(*["page"] * 6)
        self.press("scan")
        wait_until(lambda: "page 1 written" in p.log(), what="the batch's first page")
        p.ctl("cancel")
        p.wait_for_job_end(1)
        self.assertIn("Scan: batch ended early", p.log())
        kept = len(p.outputs("jpg"))
        self.assertGreaterEqual(kept, 1)
        left = (self.device / "sheets").read_text().splitlines()
        self.assertGreaterEqual(len(left), 1, "the sheets after the cancelled one stay in the feeder")
        # The pages still in the works when the cancel came are dropped with the cancelled frame.
        self.assertLessEqual(kept + len(left), 6)
        self.assert_letter_pages(kept)
        self.assertEqual(p.leftover_pages(), [])

    def test_a_device_busy_in_another_process_is_opened_once_it_is_free(self):
        p = self.program
        holder = subprocess.Popen(["sleep", "600"])
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        (self.device / "lock").write_text(f"{holder.pid}\n")
        p.start()
        wait_until(lambda: "Device busy" in p.log(), what="the device to be found busy")
        self.assertNotEqual(p.state()["model"].split(" ")[0], "SANE", "the virtual scanner stays open")
        holder.kill()
        holder.wait()
        wait_until(lambda: "SANE: opened quillontest:scanner" in p.log(), what="the freed device")
        wait_until(lambda: p.state()["model"].startswith("SANE "), what="the SANE model to be open")
        self.assertEqual((self.device / "lock").read_text().strip(), str(self.sane_helper_pid()))
        self.feed("page")
        self.press("scan")
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 1)

    def sane_helper_pid(self):
        """The program's fenrowe-sane process, from /proc."""
        for status in Path("/proc").glob("[0-9]*/status"):
            try:
                fields = dict(line.split(":\t", 1) for line in status.read_text().splitlines() if ":\t" in line)
            except OSError:
                continue  # ended meanwhile
            if fields.get("Name") == "fenrowe-sane" and fields.get("PPid") == str(self.program.process.pid):
                return int(status.parent.name)
        return None


class SaneTestBackendTest(ProgramTest):
    """libsane's own test backend: frames of its feeder, pressed through the control tool, since
    its sensors never change."""

    def test_the_test_backends_feeder_gives_its_ten_pages(self):
        p = self.program
        use_sane(p, ["test"])
        model = p.dist / "HLD" / "MLD" / "SANE" / "model.ini"
        model.write_text(model.read_text() + "Source = Automatic Document Feeder | front\n")
        p.start()
        wait_until(lambda: "SANE: opened test:0" in p.log(), what="the test backend's device")
        wait_until(lambda: p.state()["model"].startswith("SANE "), what="the SANE model to be open")
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 10, "the feeder's ten pages")
        # Its whole area is 200 by 200 mm.
        side = round(200 / 25.4 * JOB_DPI)
        for page in p.outputs("jpg"):
            width, height = image_size(page)
            self.assertLessEqual(abs(width - side), 1)
            self.assertLessEqual(abs(height - side), 1)


if __name__ == "__main__":
    unittest.main()
