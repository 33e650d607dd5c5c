#!/usr/bin/env python3
"""A long run of button-press jobs through the installed program on the virtual scanner.

Jobs of four kinds follow one another in a fixed cycle: JPEG pages into a folder (button 1), a
continuous multi-page PDF job of two batches (button 2), PNG pages (button 3), a multi-page
TIFF (button 4), and a JPEG job cancelled while its batch runs. Every 50 jobs the scanner is
unplugged and plugged in again. After each job the pages it left are checked: as many as were
scanned, none twice, none lost in the private temporary folder, and the session idle again.
The resident memory of the program is printed after the start, after the warm-up jobs and at
the end; the run fails when a job is stuck, a page is lost or doubled, or memory keeps growing.

usage: soak.py [--jobs N] [--warmup N] [--growth-mb MB] [--keep]
(QUILLON_DIST_DIR names the program folder; build/dist by default)
"""

import argparse
import hashlib
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from test_quillon import Program, pdf_info, wait_until  # noqa: E402

JOB_TIMEOUT = 180.0
CANCEL_SHEETS = 30
BATCH_EARLY = "Scan: batch ended early"
UNPLUG_EVERY = 50
PAGE_WRITTEN = "Scan: page "
BATCH_STARTED = "Scan: batch started"


class SoakFailure(AssertionError):
    pass


def rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise SoakFailure("the program has no resident memory: it is gone")


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def page_signatures(path):
    """One signature of the pixels of each page of a multi-page file."""
    out = subprocess.run(["identify", "-format", "%#\n", str(path)], check=True, capture_output=True,
                         text=True).stdout
    return out.split()


class Soak:
    def __init__(self, root: Path, args):
        self.args = args
        self.p = Program(root)
        self.configure()
        self.sheets = self.p.make_sheets(CANCEL_SHEETS)
        self.log_text = ""
        self.log_read = 0  # bytes of the program's log already in log_text
        self.cancels_taken = 0
        self.files = 0  # every file the jobs left, checked and then removed
        self.figures = []

    # --- set-up -----------------------------------------------------------------------------
    def configure(self):
        p = self.p
        p.edit_job(1)  # makes the user's own job files from the shipped ones
        # The scanner's stop key (the control tool's cancel) reaches a program with direct scan on.
        preferences = p.user_folder / "Preference.xml"
        tree = ET.parse(preferences)
        tree.getroot().find("bEnableDirectScan").text = "1"
        tree.write(preferences, encoding="UTF-8", xml_declaration=True)
        self.set_destination(3, 0)
        self.set_destination(4, 0)
        p.edit_job(1, szFileFormat="JPG", bContinuousScan=0)
        p.edit_job(2, szFileFormat="Multi-page PDF", bContinuousScan=1)
        p.edit_job(3, szFileFormat="PNG", bContinuousScan=0)
        p.edit_job(4, szFileFormat="Multi-page TIFF", bContinuousScan=0)

    def set_destination(self, button, scan_to):
        path = self.p.job_file(button)
        tree = ET.parse(path)
        tree.getroot().set("m_nScanTo", str(scan_to))
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    # --- what the log and the folders say ---------------------------------------------------
    def log_count(self, text):
        path = self.p.home / ".local" / "state" / "quillon" / "Fenrowe.log"
        if path.exists():
            with open(path, "rb") as log:
                log.seek(self.log_read)
                fresh = log.read()
            end = fresh.rfind(b"\n") + 1  # a line still being written is read next time
            self.log_read += end
            self.log_text += fresh[:end].decode(errors="replace")
        return self.log_text.count(text)

    def job_file_stamp(self, button):
        path = self.p.job_file(button)
        try:
            return path.stat().st_mtime_ns, path.read_bytes()
        except FileNotFoundError:
            return None

    def new_outputs(self):
        """The files of the last job (those of earlier jobs were checked and removed)."""
        pictures = self.p.pictures
        return sorted(f for f in pictures.iterdir() if f.is_file()) if pictures.exists() else []

    def clear_outputs(self, fresh):
        self.files += len(fresh)
        for f in fresh:
            f.unlink()

    # --- steps ------------------------------------------------------------------------------
    def press_and_wait_for_end(self, button, job, between=None):
        """Presses the button and waits until the job file was saved again and the scanner idles;
        between(…) runs while the job is on (continue prompts, cancels)."""
        before = self.job_file_stamp(button)
        self.p.ctl("press", button)
        if between:
            between()
        wait_until(lambda: self.job_file_stamp(button) != before, JOB_TIMEOUT, f"job {job} to be saved")
        wait_until(self.p.idle, JOB_TIMEOUT, f"the scanner to idle after job {job}")
        if self.p.process.poll() is not None:
            raise SoakFailure(f"the program ended during job {job} with {self.p.process.returncode}")

    def expect(self, condition, what):
        if not condition:
            raise SoakFailure(what)

    def single_page_job(self, job, button, suffix, count):
        self.p.ctl("load", *self.sheets[:count])
        self.press_and_wait_for_end(button, job)
        fresh = self.new_outputs()
        self.expect(len(fresh) == count and all(f.suffix == f".{suffix}" for f in fresh),
                    f"job {job}: {count} {suffix} pages scanned, files left: {[f.name for f in fresh]}")
        self.expect(len({digest(f) for f in fresh}) == count, f"job {job}: a page was saved twice")
        self.clear_outputs(fresh)
        return count

    def multi_page_job(self, job, button, suffix, count):
        self.p.ctl("load", *self.sheets[:count])
        self.press_and_wait_for_end(button, job)
        return self.check_one_document(job, suffix, count)

    def continuous_job(self, job, first, second):
        questions = self.log_count("question: ")

        def batches():
            self.answer_prompt(job, questions + 1, self.sheets[first:first + second])
            self.answer_prompt(job, questions + 2, None)

        self.p.ctl("load", *self.sheets[:first])
        self.press_and_wait_for_end(2, job, batches)
        return self.check_one_document(job, "pdf", first + second)

    def answer_prompt(self, job, question, sheets):
        """Waits for the continue prompt, loads the next batch (none: the job ends) and confirms."""
        wait_until(lambda: self.log_count("question: ") >= question and self.p.idle(), JOB_TIMEOUT,
                   f"job {job}'s continue prompt")
        if sheets:
            self.p.ctl("load", *sheets)
        self.p.ctl("press", 2)

    def cancelled_job(self, job, count):
        written = self.log_count(PAGE_WRITTEN)
        early = self.log_count(BATCH_EARLY)

        def cancel():
            wait_until(lambda: self.log_count(PAGE_WRITTEN) >= written + 2, JOB_TIMEOUT, f"job {job}'s pages")
            self.p.ctl("cancel")

        self.p.ctl("load", *self.sheets[:count])
        self.press_and_wait_for_end(1, job, cancel)
        self.p.ctl("empty")
        self.cancels_taken += self.log_count(BATCH_EARLY) > early
        scanned = self.log_count(PAGE_WRITTEN) - written
        fresh = self.new_outputs()
        self.expect(len(fresh) == scanned,
                    f"job {job}: {scanned} pages written before the cancel, files left: {[f.name for f in fresh]}")
        self.expect(len({digest(f) for f in fresh}) == len(fresh), f"job {job}: a page was saved twice")
        self.clear_outputs(fresh)
        return scanned

    def check_one_document(self, job, suffix, pages):
        fresh = self.new_outputs()
        self.expect(len(fresh) == 1 and fresh[0].suffix == f".{suffix}",
                    f"job {job}: one {suffix} expected, files left: {[f.name for f in fresh]}")
        if suffix == "pdf":
            got = int(pdf_info(fresh[0])["Pages"])
            self.expect(got == pages, f"job {job}: {pages} pages scanned, the PDF has {got}")
        else:
            signatures = page_signatures(fresh[0])
            self.expect(len(signatures) == pages, f"job {job}: {pages} pages scanned, the TIFF has {len(signatures)}")
            self.expect(len(set(signatures)) == pages, f"job {job}: a page of the TIFF is there twice")
        self.clear_outputs(fresh)
        return pages

    def unplug_and_plug(self):
        removed = self.log_count("scanner removed, button polling stopped")
        present = self.log_count("scanner present, button polling started")
        self.p.ctl("unplug")
        wait_until(lambda: self.log_count("scanner removed, button polling stopped") > removed, JOB_TIMEOUT,
                   "the removal")
        self.p.ctl("plug")
        wait_until(lambda: self.log_count("scanner present, button polling started") > present, JOB_TIMEOUT,
                   "the arrival")

    def run_job(self, job):
        """One job of the cycle; the number of pages it kept."""
        kind = job % 5
        size = 1 + job % 3
        if kind == 0:
            return self.single_page_job(job, 1, "jpg", size)
        if kind == 1:
            return self.continuous_job(job, size, 1 + (job // 5) % 2)
        if kind == 2:
            return self.single_page_job(job, 3, "png", size)
        if kind == 3:
            return self.multi_page_job(job, 4, "tif", size + 1)
        return self.cancelled_job(job, CANCEL_SHEETS)

    def figure(self, what):
        kb = rss_kb(self.p.process.pid)
        self.figures.append((what, kb))
        print(f"RSS {what}: {kb / 1024:.1f} MB", flush=True)
        return kb

    def run(self):
        p = self.p
        p.start()
        wait_until(lambda: p.state()["plugged"] == "yes", JOB_TIMEOUT, "the scanner")
        started = time.monotonic()
        self.figure("after start")
        pages = 0
        warm = None
        for job in range(1, self.args.jobs + 1):
            pages += self.run_job(job)
            self.expect(p.leftover_pages() == [], f"job {job}: pages left in the private temporary folder")
            if job % UNPLUG_EVERY == 0:
                self.unplug_and_plug()
            if job == self.args.warmup:
                warm = self.figure(f"after {job} jobs")
            if job % 50 == 0:
                print(f"{job} jobs, {pages} pages, {time.monotonic() - started:.0f} s", flush=True)
        end = self.figure(f"after {self.args.jobs} jobs")
        self.expect(p.terminate() == 0, "the program did not end cleanly at SIGTERM")
        print(f"{self.args.jobs} jobs, {pages} pages kept, {self.files} files, "
              f"{self.cancels_taken} of {self.args.jobs // 5} cancels ended a batch early, "
              f"{time.monotonic() - started:.0f} s")
        if warm is not None:
            growth = (end - warm) / 1024
            print(f"growth after the warm-up: {growth:+.1f} MB")
            self.expect(growth <= self.args.growth_mb, f"memory grew by {growth:.1f} MB after the warm-up")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--jobs", type=int, default=500)
    parser.add_argument("--warmup", type=int, default=30)
    # 500 jobs grow the program by some 3.4 MB after the warm-up (allocator noise and caches that
    # fill up); a leak of a few kilobytes a job goes past this.
    parser.add_argument("--growth-mb", type=float, default=6.0)
    parser.add_argument("--keep", action="store_true", help="keep the run's folder for a look afterwards")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="quillon-soak-")
    soak = Soak(Path(folder), args)
    try:
        soak.run()
    except (SoakFailure, AssertionError) as failure:
        print(f"SOAK FAILED: {failure}\nthe run's folder: {folder}", file=sys.stderr)
        sys.exit(1)
    finally:
        soak.p.close()
    if args.keep:
        print(f"the run's folder: {folder}")
    else:
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()
