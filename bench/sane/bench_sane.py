#!/usr/bin/env python3
"""SANE devices through the installed program, side by side with what a user would otherwise
run: the start with the shipped SANE model (libsane's own configuration, no scanner attached)
against the same program folder without it; a button press on the tests' own backend to the
first page file; and pages per second of libsane's `test` backend's feeder at 300 dpi through a
button-1 job against `scanimage --batch` of the same pages.

Run after installing the program folder and building the tests:
    python3 bench/sane/bench_sane.py [build]        (build: the build tree, default ./build)
"""

import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
os.environ.setdefault("QUILLON_DIST_DIR", str(BUILD / "dist"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from test_quillon import Program, wait_until  # noqa: E402
from test_sane import use_sane  # noqa: E402

import test_sane  # noqa: E402

test_sane.BACKEND_DIR = str(BUILD / "tests" / "sane_backend" / "lib")
RUNS = 5
START_RUNS = 12
FEEDER_PAGES = 10
STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[INFO\] Scan: batch (started|ended)", re.M)


def started_in(p):
    """Seconds from the program's start to its scanner channel answering."""
    begin = time.monotonic()
    p.output = open(p.root / "quillon.out", "w")
    p.process = subprocess.Popen([str(p.dist / "Quillon")], env=p.env, cwd=p.root, stdin=subprocess.DEVNULL,
                                 stdout=p.output, stderr=subprocess.STDOUT)
    while p.ctl("state", check=False).returncode != 0:
        pass
    return time.monotonic() - begin


def start_times(root):
    """Medians of starts with and without the SANE model, taken in turn so that the machine's
    load falls on both alike."""
    times = {True: [], False: []}
    for run in range(START_RUNS):
        for with_sane in (True, False):
            p = Program(root / f"start-{with_sane}-{run}")
            if not with_sane:
                shutil.rmtree(p.dist / "HLD" / "MLD" / "SANE")
            try:
                times[with_sane].append(started_in(p))
                p.terminate()
            finally:
                p.close()
    return statistics.median(times[True]), statistics.median(times[False])


def press_to_first_page(root):
    times = []
    p = Program(root / "press")
    device = use_sane(p, ["quillontest"])
    try:
        p.start()
        wait_until(lambda: "SANE: opened quillontest:scanner" in p.log(), what="the device")
        for run in range(RUNS):
            (device / "sheets").write_text("page\n")
            begin = time.monotonic()
            (device / "press-scan").touch()
            wait_until(lambda: len(p.outputs("jpg")) == run + 1, what="the page", timeout=60)
            times.append(time.monotonic() - begin)
            p.wait_for_job_end(1, run + 1)
    finally:
        p.close()
    return statistics.median(times)


def quillon_feeder_rate(root):
    p = Program(root / "feeder")
    use_sane(p, ["test"])
    model = p.dist / "HLD" / "MLD" / "SANE" / "model.ini"
    model.write_text(model.read_text() + "Source = Automatic Document Feeder | front\n")
    try:
        p.start()
        wait_until(lambda: "SANE: opened test:0" in p.log(), what="the device")
        p.ctl("press", 1)
        p.wait_for_job_end(1, timeout=300)
        stamps = [datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f") for m in STAMP.finditer(p.log())]
        return FEEDER_PAGES / (stamps[-1] - stamps[0]).total_seconds()
    finally:
        p.close()


def scanimage_feeder_rate(root):
    folder = root / "scanimage"
    folder.mkdir()
    conf = folder / "sane.d"
    conf.mkdir()
    (conf / "dll.conf").write_text("test\n")
    env = dict(os.environ, SANE_CONFIG_DIR=str(conf))
    begin = time.monotonic()
    subprocess.run(["scanimage", "-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Color",
                    "--resolution", "300", "-l", "0", "-t", "0", "-x", "200", "-y", "200", "--format=jpeg",
                    f"--batch={folder}/page%d.jpg"], env=env, cwd=folder, check=True, capture_output=True)
    elapsed = time.monotonic() - begin
    pages = len(list(folder.glob("page*.jpg")))
    return pages / elapsed


def main():
    with tempfile.TemporaryDirectory(prefix="quillon-sane-bench-") as name:
        root = Path(name)
        with_sane, without = start_times(root)
        print(f"start to scanner channel, median of {START_RUNS}: with the SANE model {with_sane:.3f} s, "
              f"without {without:.3f} s, difference {with_sane - without:+.3f} s")
        print(f"sensor press to first page file (tests' backend, 300 dpi Letter), median of {RUNS}: "
              f"{press_to_first_page(root):.3f} s")
        quillon, scanimage = quillon_feeder_rate(root), scanimage_feeder_rate(root)
        print(f"test backend feeder, {FEEDER_PAGES} colour pages 200 x 200 mm at 300 dpi to JPEG: "
              f"Quillon {quillon:.2f} pages/s, scanimage --batch {scanimage:.2f} pages/s "
              f"({quillon / scanimage:.2f} times)")


if __name__ == "__main__":
    main()
