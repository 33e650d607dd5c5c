#!/usr/bin/env python3
"""A searchable-PDF job through the installed program against the tesseract command.

The program runs headless on the virtual scanner with button 1 set to the OCR destination,
multi-page searchable PDF, English. Each round loads the same A4 300 dpi pages of printed prose
into the feeder, presses the button and times the job from the press to the saved PDF, as the
user waits for it (scanning the pages included); then the tesseract command recognises the
feeder's pages into one PDF, with its default threads and with OMP_THREAD_LIMIT=1. The three
alternate, round after round, so that a change in the machine's load reaches all of them. Also
printed: the program's peak resident memory during each job (first the first job after the
start, which loads the models), its resident memory idle after the start and idle after the jobs
(once it has had time to free its recognisers), the time of a job that had to load the models
again, and the words of our PDF against the command's.

usage: ocr_job.py --pages FOLDER [--rounds N] [--busy N] [--engine SO] [--idle-wait S] [--ours-only]
                 [--single-only]
(QUILLON_DIST_DIR names the program folder; build/dist by default)
"""

import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from test_quillon import Program  # noqa: E402

JOB_TIMEOUT = 600.0


def status_kb(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field):
            return int(line.split()[1])
    raise RuntimeError("the program is gone")


def words_of(pdf):
    text = subprocess.run(["pdftotext", str(pdf), "-"], check=True, capture_output=True, text=True).stdout
    return collections.Counter(re.findall(r"[a-z]+", text.lower()))


def peak_mb_and_seconds(command, env=None):
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], env=env, check=True, capture_output=True,
                          text=True)
    return int(done.stderr.strip().splitlines()[-1]) / 1024, time.monotonic() - start


class Bench:
    def __init__(self, root: Path, args):
        self.args = args
        self.root = root
        self.pages = sorted(Path(args.pages).glob("*.jpg"))
        self.p = Program(root / "program")
        if args.engine:
            shutil.copy(args.engine, self.p.dist / "OCR Engine" / "ZvOCRSDK_Core.so")
        self.p.set_destination(1, 4)
        self.p.edit_job(1, szFileFormat="Multi-page PDF", szOCRLanguage="English", bOpenImage=0,
                        bContinuousScan=0)

    def job(self):
        """One job of the pages; returns (seconds from the press to the PDF, peak MB, PDF)."""
        p = self.p
        for old in p.outputs("pdf"):
            old.unlink()
        Path(f"/proc/{p.process.pid}/clear_refs").write_text("5")  # peak memory from here
        ended = p.jobs_ended(1)
        p.ctl("load", *self.pages)
        pressed = time.monotonic()
        p.ctl("press", 1)
        p.wait_for_job_end(1, ended + 1, timeout=JOB_TIMEOUT)
        done = time.monotonic()
        return done - pressed, status_kb(p.process.pid, "VmHWM:") / 1024, p.outputs("pdf")[0]

    def settle(self, seconds):
        time.sleep(seconds)
        return status_kb(self.p.process.pid, "VmRSS:") / 1024

    def commands(self, single):
        if self.args.ours_only:
            return ()
        limited = (("tesseract, OMP_THREAD_LIMIT=1", single),)
        return limited if self.args.single_only else (("tesseract", None),) + limited

    def run(self):
        listing = self.root / "list.txt"
        listing.write_text("".join(f"{page}\n" for page in self.pages))
        single = dict(os.environ, OMP_THREAD_LIMIT="1")
        figures = collections.defaultdict(list)
        self.p.start()
        idle_start = self.settle(5)
        ours_pdf = None
        for _ in range(self.args.rounds):
            seconds, peak, ours_pdf = self.job()
            figures["ours"].append((seconds, peak))
            for name, env in self.commands(single):
                out = self.root / name.split(",")[0]
                figures[name].append(peak_mb_and_seconds(
                    ["tesseract", str(listing), str(out), "-l", "eng", "pdf"], env)[::-1])
        ours_words = words_of(ours_pdf)
        idle_after = self.settle(self.args.idle_wait)
        cold_seconds, cold_peak, _ = self.job()
        theirs = collections.Counter() if self.args.ours_only else words_of(self.root / "tesseract.pdf")
        for name, runs in figures.items():
            times = [t for t, _ in runs]
            print(f"{name:32s} {statistics.median(times):6.2f} s median of {len(times)} "
                  f"({', '.join(f'{t:.2f}' for t in times)}), peak {', '.join(f'{m:.0f}' for _, m in runs)} MB")
        print(f"ours after the idle release (models loaded again): {cold_seconds:.2f} s, peak {cold_peak:.0f} MB")
        print(f"program idle: {idle_start:.1f} MB after the start, {idle_after:.1f} MB "
              f"{self.args.idle_wait:.0f} s after the jobs")
        print(f"words: ours {sum(ours_words.values())}, tesseract {sum(theirs.values())}, "
              f"differing {sum(((ours_words - theirs) + (theirs - ours_words)).values())}")


def busy_processes(count):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--busy", type=int, default=0, help="busy processes loading the machine")
    parser.add_argument("--engine", help="an OCR engine to put into the program folder")
    parser.add_argument("--idle-wait", type=float, default=30.0)
    parser.add_argument("--ours-only", action="store_true", help="without the tesseract command")
    # On a loaded machine the command's own OpenMP teams can take many minutes for a few pages.
    parser.add_argument("--single-only", action="store_true",
                        help="the tesseract command with OMP_THREAD_LIMIT=1 only, not its default threads")
    args = parser.parse_args()
    busy = busy_processes(args.busy)
    folder = tempfile.TemporaryDirectory(prefix="quillon-ocr-bench-", ignore_cleanup_errors=True)
    bench = None
    try:
        with open("/proc/loadavg") as load:
            print(f"busy processes: {args.busy}, load average before: {load.read().split()[0]}")
        bench = Bench(Path(folder.name), args)
        bench.run()
    finally:
        if bench is not None:
            bench.p.close()
        for process in busy:
            process.kill()
            process.wait()
        folder.cleanup()


if __name__ == "__main__":
    main()
