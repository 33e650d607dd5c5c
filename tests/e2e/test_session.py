#!/usr/bin/env python3
"""Quillon end to end: one job's questions, presses, requests and cancels never act on another
job. Each case runs real batches on the virtual scanner through its control tool, answers the
program's questions on its terminal and judges by the files, the mails and the job files."""

import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import test_quillon  # noqa: E402
from test_quillon import Program, wait_until  # noqa: E402

REFUSED = "notice: The scan job in hand is not finished yet"
KEEP_QUESTION = "keep the pages scanned so far"


class SessionTest(unittest.TestCase):
    # The main suite's fixture and checks; its tests themselves stay in its own file.
    setUp = test_quillon.QuillonTest.setUp
    tearDown = test_quillon.QuillonTest.tearDown
    assert_pdf_pages = test_quillon.QuillonTest.assert_pdf_pages

    def start_on_terminal(self, program):
        typing = program.start_on_terminal()
        self.addCleanup(os.close, typing)
        return typing

    def answer(self, program, typing, number):
        answered = program.log().count(f"question answered on the terminal: {number}")
        os.write(typing, f"{number}\n".encode())
        wait_until(lambda: program.log().count(f"question answered on the terminal: {number}") > answered,
                   what=f"the answer {number}")

    def wait_for_question(self, program, text, count=1):
        wait_until(lambda: program.asked(text) >= count and "Type the number" in program.printed(),
                   what=f"the question {text!r}")

    def cancel_mid_batch(self, program, button, sheets=6):
        """Starts a continuous job of button, stops it from the scanner while its batch runs and
        waits for the keep-or-discard question."""
        program.ctl("load", *program.make_sheets(sheets, "cancelled"))
        program.ctl("press", button)
        wait_until(lambda: "page 1 written" in program.log(), what="the batch's first page")
        program.ctl("cancel")
        self.wait_for_question(program, KEEP_QUESTION)

    def test_a_request_while_the_big_image_question_is_open_starts_nothing_and_the_job_stays_its_buttons(self):
        p = self.program
        p.set_layer_setting("nBigImageMinPixels", "1000")
        p.edit_preference(bEnableDirectScan=1, nApplyWith=1)
        one, two = p.home / "one", p.home / "two"
        p.edit_job(1, szSaveFolder=one, bContinuousScan=0)
        p.edit_job(2, szSaveFolder=two, bContinuousScan=0)
        serial_two = p.job_setting(2, "nFileNameSN")
        typing = self.start_on_terminal(p)
        p.ctl("load", *p.make_sheets(2))
        p.ctl("press", 1)
        self.wait_for_question(p, "2) Don't scan")
        p.ctl("scan")  # the scanner's own request, for button 2, while button 1's job asks
        wait_until(lambda: REFUSED in p.log(), what="the request to be refused")
        self.answer(p, typing, 1)
        p.wait_for_job_end(1, 1)
        self.assertEqual(len(sorted(one.glob("*.jpg"))), 2)
        self.assertFalse(two.exists() and any(two.iterdir()), "nothing of button 2 was made")
        self.assertEqual(p.job_setting(2, "nFileNameSN"), serial_two)
        self.assertEqual(p.jobs_ended(2), 0)
        self.assertEqual(p.asked("2) Don't scan"), 1)

    def test_a_press_while_a_cancelled_job_is_asked_about_answers_nothing_and_starts_nothing(self):
        p = self.program
        p.set_layer_setting("SheetsPerMinute", "30")
        p.edit_preference(bEnableDirectScan=1)
        p.edit_job(1, bContinuousScan=1, nScanResolution=600)
        p.edit_job(2, bContinuousScan=1)
        typing = self.start_on_terminal(p)
        self.cancel_mid_batch(p, 1)
        pages = p.outputs("jpg")
        self.assertTrue(pages, "the cancelled batch wrote pages")
        p.ctl("empty")
        p.ctl("load", *p.make_sheets(1, "second"))
        p.ctl("press", 2)
        wait_until(lambda: REFUSED in p.log(), what="the press to be refused")
        self.assertNotIn("question answered", p.log())
        self.assertEqual(p.log().count("batch started"), 1)
        self.answer(p, typing, 2)  # discard: only the cancelled job's pages go
        p.wait_for_job_end(1, 1)
        self.assertEqual(p.outputs("jpg"), [])
        # Now the press starts button 2's own job, whose continue question is its own.
        p.ctl("press", 2)
        self.wait_for_question(p, "3) Finish")
        self.answer(p, typing, 3)
        p.wait_for_job_end(2, 1)
        pdfs = p.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assert_pdf_pages(pdfs[0], 1)

    def test_the_stop_key_between_batches_asks_nothing_and_loses_nothing(self):
        # Each case: the answer to the continue question after the stop key, and the pages.
        for answer, pages in ((3, 1), (1, 2)):
            with self.subTest(answer=answer):
                p = Program(Path(self.folder.name) / f"stop{answer}")
                self.addCleanup(p.close)
                p.edit_preference(bEnableDirectScan=1)
                p.edit_job(2, bContinuousScan=1)
                typing = self.start_on_terminal(p)
                p.ctl("load", *p.make_sheets(1, "first"))
                p.ctl("press", 2)
                self.wait_for_question(p, "3) Finish")
                p.ctl("cancel")
                wait_until(lambda: "a cancel while asking to continue means nothing" in p.log(),
                           what="the stop key to be heard")
                if answer == 1:
                    p.ctl("load", *p.make_sheets(1, "second"))
                    self.answer(p, typing, 1)
                    wait_until(lambda: p.log().count("batch started") == 2, what="the second batch")
                    self.wait_for_question(p, "3) Finish", count=2)
                self.answer(p, typing, 3)
                p.wait_for_job_end(2, 1)
                self.assertEqual(p.asked(KEEP_QUESTION), 0)
                pdfs = p.outputs("pdf")
                self.assertEqual(len(pdfs), 1)
                self.assert_pdf_pages(pdfs[0], pages)

    def test_a_cancelled_mail_job_sends_nothing_before_the_answer_and_nothing_after_discard(self):
        # Each case: the answer to the keep-or-discard question and the mails sent after it.
        for answer, mails in ((2, 0), (1, 1)):
            with self.subTest(answer=answer):
                p = Program(Path(self.folder.name) / f"mail{answer}")
                self.addCleanup(p.close)
                mailed = p.root / "mailed.txt"
                composer = p.bin / "xdg-email"
                composer.write_text(f'#!/bin/sh\necho "$@" >> "{mailed}"\n')
                composer.chmod(0o755)
                p.set_layer_setting("SheetsPerMinute", "30")
                p.edit_preference(bEnableDirectScan=1)
                p.set_destination(3, 1)  # e-mail
                p.edit_job(3, bContinuousScan=1, nScanResolution=600)
                typing = self.start_on_terminal(p)
                self.cancel_mid_batch(p, 3)
                self.assertFalse(mailed.exists(), "a mail left before the answer")
                self.answer(p, typing, answer)
                p.wait_for_job_end(3, 1)
                def sent():
                    return mailed.read_text().splitlines() if mailed.exists() else []
                if mails:
                    wait_until(lambda: len(sent()) == mails, what="the kept job's mail")
                    self.assertIn("--attach", sent()[0])
                else:
                    self.assertEqual(sent(), [])
                    self.assertEqual(p.outputs("jpg"), [])


if __name__ == "__main__":
    unittest.main()
