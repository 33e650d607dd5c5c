#!/usr/bin/env python3
"""PDF sheets in the installed program's feeder: the program itself parses none of them (its page
helpers do), and a hostile one is a page that cannot be read, with the program, each helper and
all of them together within their memory bounds, four pages in flight."""

import subprocess
import sys
import tempfile
import threading
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import DIST, JOB_DPI, SHEET_INCHES, Program, image_size, wait_until  # noqa: E402

PAGE_BOX = f"[0 0 {SHEET_INCHES[0] * 72:g} {SHEET_INCHES[1] * 72:g}]"


# A build under AddressSanitizer: its helpers carry the sanitizer's runtime.
SANITIZED = b"libasan.so" in (DIST / "HLD" / "fenrowe-pdfpage").read_bytes()

def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf(objects, trailer=None):
    """A PDF of objects numbered from 1, the first the catalog; a cross-reference table unless
    `trailer` (the last object's text given its offset) ends the file itself."""
    out, offsets = bytearray(b"%PDF-1.5\n"), []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    if trailer:
        return bytes(out + trailer(offsets, len(out)))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    return bytes(out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, xref))


def text_pages(count):
    """`count` pages of text and a rule, drawn by the page helper."""
    kids = b" ".join(b"%d 0 R" % (3 + n) for n in range(count))
    pages = [b"<< /Type /Page /Parent 2 0 R /MediaBox " + PAGE_BOX.encode() +
             b" /Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>" % (4 + 2 * count, 3 + count + n)
             for n in range(count)]
    contents = [stream(b"", b"BT /F1 48 Tf 72 600 Td (Sheet %d) Tj ET 72 560 400 4 re f" % (n + 1)) for n in range(count)]
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % count,
                *pages, *contents, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])


def lone_image_page(resources=b""):
    """The catalog, page tree, page, content and image of a page that is one small JPEG."""
    jpeg = subprocess.run(["convert", "-size", "16x16", "xc:gray", "jpg:-"], check=True, capture_output=True).stdout
    return [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox " + PAGE_BOX.encode() + b" /Contents 4 0 R /Resources << /XObject"
            b" << /Im0 5 0 R" + resources + b" >> >> >>",
            stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"),
            stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8"
                   b" /Filter /DCTDecode", jpeg)]


def many_resources():
    count = 2_000_000
    names = b"".join(b" /X%d %d 0 R" % (n, 6 + n) for n in range(count))
    return pdf(lone_image_page(names) + [b"<< /N %d >>" % n for n in range(count)])


def huge_xref_stream():
    declared = 50_000_000
    objects = lone_image_page()

    def trailer(offsets, xref):
        row = lambda kind, field: bytes([kind]) + field.to_bytes(4, "big") + (b"\0\0" if kind else b"\xff\xff")
        used = b"".join(row(1, offset) for offset in [*offsets, xref])
        packer = zlib.compressobj(1)
        rows = [packer.compress(row(0, 0) + used)]
        free = row(0, 0) * 1_000_000
        left = declared - 1 - len(offsets) - 1
        while left > 0:
            rows.append(packer.compress(free[:7 * min(left, 1_000_000)]))
            left -= 1_000_000
        data = b"".join(rows) + packer.flush()
        return (b"%d 0 obj\n" % (len(offsets) + 1) +
                stream(b"/Type /XRef /W [1 4 2] /Size %d /Root 1 0 R /Filter /FlateDecode" % declared, data) +
                b"\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref)
    return pdf(objects, trailer)


def nested_saves():
    objects = lone_image_page()
    objects[2] = b"<< /Type /Page /Parent 2 0 R /MediaBox " + PAGE_BOX.encode() + b" /Contents 4 0 R >>"
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(b"q " * 5_000_000))
    return pdf(objects[:4])


def status_kb(pid, field):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
    except OSError:
        pass  # ended meanwhile
    return 0


class ProcessPeaks:
    """The program's own peak, and the largest peak of a helper and of all of them at once, as
    sampled every few milliseconds while in use."""

    def __init__(self, pid):
        self.pid, self.helper_kb, self.together_kb, self.most_helpers = pid, 0, 0, 0
        self.stopped = threading.Event()
        self.sampler = threading.Thread(target=self.sample)

    def children(self):
        found = []
        for task in Path(f"/proc/{self.pid}/task").iterdir():
            try:
                found += (task / "children").read_text().split()
            except OSError:
                pass
        return found

    def sample(self):
        while not self.stopped.is_set():
            helpers = self.children()
            self.most_helpers = max(self.most_helpers, len(helpers))
            self.helper_kb = max([self.helper_kb] + [status_kb(h, "VmHWM") for h in helpers])
            self.together_kb = max(self.together_kb, status_kb(self.pid, "VmRSS") +
                                   sum(status_kb(h, "VmRSS") for h in helpers))
            self.stopped.wait(0.003)

    def __enter__(self):
        self.sampler.start()
        return self

    def __exit__(self, *_):
        self.stopped.set()
        self.sampler.join()


class PdfSheetsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-pdf-", ignore_cleanup_errors=True)
        self.program = Program(Path(self.folder.name))

    def tearDown(self):
        self.program.close()
        self.folder.cleanup()

    def feeder(self):
        feeder = Path(self.program.state()["feeder"].split(" pages in ", 1)[1])
        feeder.mkdir(parents=True, exist_ok=True)
        return feeder

    def test_pdf_sheets_are_read_by_the_page_helpers_and_the_program_maps_no_pdf_reader(self):
        p = self.program
        p.start()
        text = p.root / "text.pdf"
        text.write_bytes(text_pages(2))
        scanned = p.make_sheets(1)[0]
        photo = p.root / "photo.pdf"
        subprocess.run(["img2pdf", "-o", str(photo), str(scanned)], check=True)
        p.ctl("load", text, photo)
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        jpegs = p.outputs("jpg")
        self.assertEqual(len(jpegs), 3)
        for jpeg in jpegs:
            self.assertEqual(image_size(jpeg), tuple(round(inches * JOB_DPI) for inches in SHEET_INCHES))
        maps = Path(f"/proc/{p.process.pid}/maps").read_text()
        self.assertNotIn("libpoppler", maps)

    def test_hostile_pdf_sheets_are_unreadable_pages_with_every_process_bounded(self):
        p = self.program
        p.start()
        feeder = self.feeder()
        presses = 0
        for what, write in {"5 million nested saves": nested_saves,
                            "resources naming 2 million objects": many_resources,
                            "a cross-reference stream declaring 50 million objects": huge_xref_stream}.items():
            with self.subTest(what):
                hostile = p.root / "hostile.pdf"
                hostile.write_bytes(write())
                # Four copies, all of them in flight at once, before a readable sheet.
                copies = [feeder / f"00000{n}.pdf" for n in range(4)]
                for copy in copies:
                    copy.hardlink_to(hostile)
                hostile.unlink()
                p.ctl("load", *p.make_sheets(1))
                notices = p.log().count("Page 1 of this scan could not be read.")
                with ProcessPeaks(p.process.pid) as peaks:
                    p.ctl("press", 1)
                    presses += 1
                    p.wait_for_job_end(1, presses)
                    wait_until(lambda: not peaks.children(), what="the page helpers to end")
                print(f"{what}: program {status_kb(p.process.pid, 'VmHWM') // 1024} MB, largest helper "
                      f"{peaks.helper_kb // 1024} MB, all together {peaks.together_kb // 1024} MB, "
                      f"{peaks.most_helpers} helpers at once", file=sys.stderr)
                try:
                    self.assertGreater(p.log().count("Page 1 of this scan could not be read."), notices)
                    # A sanitizer's shadow memory and quarantine hold what the helpers free, and
                    # the helper's own heap bound gives way to the sanitizer's there.
                    if not SANITIZED:
                        self.assertLess(status_kb(p.process.pid, "VmHWM"), 300 << 10)
                        self.assertLess(peaks.helper_kb, 300 << 10)
                        self.assertLess(peaks.together_kb, 600 << 10)
                finally:
                    for copy in copies:
                        copy.unlink(missing_ok=True)
                pages = len(p.outputs("jpg"))
                p.ctl("press", 1)
                presses += 1
                p.wait_for_job_end(1, presses)
                self.assertEqual(len(p.outputs("jpg")), pages + 1, "the next press scans the readable sheet")
        self.assertIsNone(p.process.poll())


if __name__ == "__main__":
    unittest.main()
