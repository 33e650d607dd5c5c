#!/usr/bin/env python3
"""Quillon among other users of the machine and other PID namespaces, headless: a second user,
made for each test with useradd and removed after it, plants links and files in a shared
folder or runs the program from a program folder that root installed; a second Quillon in a PID
namespace of its own starts while a job of the first waits for its next batch."""

import os
import pwd
import secrets
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import Program, pdf_info, skip_without_tool, wait_until  # noqa: E402

SETTINGS_NOTICE = "your settings are kept in the folder named below"


class OtherUser:
    """A person's account of its own, made with useradd and removed with userdel."""

    def __init__(self):
        self.name = "quillon" + secrets.token_hex(3)
        self.account("useradd", "--no-create-home", "--user-group", "--shell", "/bin/sh", self.name)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def remove(self):
        self.account("userdel", self.name)

    @staticmethod
    def account(*command):
        """Another test making or removing a user holds the user database's lock for a moment."""
        wait_until(lambda: subprocess.run(command, capture_output=True).returncode == 0,
                   what=" ".join(command))

    def become(self):
        """Run in a child before it starts a program: the child is this user from then on."""
        os.setgroups([])
        os.setgid(self.gid)
        os.setuid(self.uid)

    def give(self, path):
        os.chown(path, self.uid, self.gid, follow_symlinks=False)


class ProgramOfUser(Program):
    """The program folder as root installs it (root's, nobody else may write to it), started
    and driven by user, with a home, runtime and temporary folder of that user's own."""

    def __init__(self, root: Path, user: OtherUser):
        super().__init__(root)
        self.user = user
        for folder in (root, self.bin):
            folder.chmod(0o755)
        self.opened.touch()
        self.opened.chmod(0o666)
        own = root / user.name
        own.mkdir(mode=0o755)
        for name in ("home", "run", "tmp"):
            (own / name).mkdir(mode=0o700)
            user.give(own / name)
        self.home, self.run, self.tmp = own / "home", own / "run", own / "tmp"
        self.env.update(HOME=str(self.home), XDG_RUNTIME_DIR=str(self.run), TMPDIR=str(self.tmp),
                        USER=user.name, LOGNAME=user.name)

    @property
    def user_folder(self):
        return self.home / ".config" / "Quillon"

    def start(self, stdin=subprocess.DEVNULL, preexec_fn=None):
        super().start(stdin=stdin, preexec_fn=self.user.become)

    def ctl(self, *args, check=True):
        result = subprocess.run([str(self.dist / "fenrowe-ctl"), *map(str, args)], env=self.env,
                                capture_output=True, text=True, preexec_fn=self.user.become)
        if check and result.returncode != 0:
            raise AssertionError(f"fenrowe-ctl {args}: {result.stdout}{result.stderr}")
        return result


class UsersTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            skip_without_tool(self, "making a user and acting as one needs root")
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-users-", ignore_cleanup_errors=True)
        self.addCleanup(self.folder.cleanup)
        self.root = Path(self.folder.name)
        self.root.chmod(0o755)  # the other user reaches the folders made for it below
        self.user = OtherUser()
        self.addCleanup(self.user.remove)

    def program(self, name):
        p = Program(self.root / name)
        self.addCleanup(p.close)
        return p

    def program_of_user(self, name):
        p = ProgramOfUser(self.root / name, self.user)
        self.addCleanup(p.close)
        return p

    def shared_folder(self, mode):
        """A folder that every user of the machine saves to."""
        shared = self.root / "shared"
        shared.mkdir()
        shared.chmod(mode)
        return shared

    def test_a_user_of_a_program_folder_installed_by_root_scans_with_settings_of_its_own(self):
        p = self.program_of_user("installed")
        p.start()
        p.ctl("load", *p.make_sheets(2))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 2)
        for page in p.outputs("jpg"):
            self.assertEqual(page.stat().st_uid, self.user.uid)
        settings = p.user_folder.stat()
        self.assertEqual((settings.st_uid, stat.S_IMODE(settings.st_mode)), (self.user.uid, 0o700),
                         "no other user can read or plant the settings")
        self.assertEqual([entry for entry in (p.dist / "HKCfg").iterdir() if entry.is_dir()], [])
        wait_until(lambda: SETTINGS_NOTICE in p.printed(), what="the notice of where the settings are")
        self.assertIn(str(p.user_folder), p.printed())
        self.assertEqual(p.terminate(), 0)
        p.output.close()

        p.start()
        p.ctl("load", *p.make_sheets(1, "again"))
        p.ctl("press", 1)
        p.wait_for_job_end(1, 2)
        self.assertEqual(p.terminate(), 0)
        self.assertNotIn(SETTINGS_NOTICE, p.printed(), "told once")

    def test_a_settings_folder_that_another_user_made_first_neither_locks_out_nor_steers(self):
        p = self.program_of_user("planted")
        hkcfg = p.dist / "HKCfg"
        hkcfg.chmod(0o777)  # a program folder where everybody may write
        planted = hkcfg / self.user.name
        planted.mkdir(mode=0o755)
        elsewhere = self.root / "elsewhere"
        elsewhere.mkdir(mode=0o777)
        for n in range(4):
            job = ET.parse(hkcfg / f"Button_{n}_Cfg_Def.xml")
            for destination in job.getroot():
                destination.find("szSaveFolder").text = str(elsewhere)
            job.write(planted / f"Button_{n}_Cfg.xml", encoding="UTF-8", xml_declaration=True)
        (planted / "Preference.xml").write_bytes((hkcfg / "Preference.xml").read_bytes())

        p.start()
        p.ctl("load", *p.make_sheets(1))
        p.ctl("press", 1)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 1, "the page went where the user's own job says")
        self.assertEqual(list(elsewhere.iterdir()), [])
        self.assertEqual(p.user_folder.stat().st_uid, self.user.uid)

    def test_a_link_that_another_user_put_at_the_next_name_lends_the_output_nothing(self):
        shared = self.shared_folder(0o777)
        victim = self.program("victim")
        victim.edit_job(1, szSaveFolder=shared, szFileFormat="TIFF", szFileNameTemplate="Receipt", bOverWrite=1)
        bait = self.root / "bait"
        bait.write_bytes(b"theirs")
        self.user.give(bait)
        bait.chmod(0o6777)
        for name in ("Receipt.tif", "Receipt.tiff"):
            (shared / name).symlink_to(bait)
            self.user.give(shared / name)

        victim.start()
        victim.ctl("load", *victim.make_sheets(1))
        victim.ctl("press", 1)
        victim.wait_for_job_end(1)
        outputs = [path for path in shared.iterdir() if not path.is_symlink()]
        self.assertEqual(len(outputs), 1, [path.name for path in shared.iterdir()])
        output = outputs[0].stat()
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(stat.S_IMODE(output.st_mode), 0o666 & ~umask)
        self.assertEqual(output.st_uid, os.geteuid())
        self.assertEqual(bait.read_bytes(), b"theirs")
        self.assertEqual(stat.S_IMODE(bait.stat().st_mode), 0o6777)

    def test_the_start_clears_up_only_the_users_own_unfinished_outputs_in_a_shared_folder(self):
        shared = self.shared_folder(0o1777)
        p = self.program("cleaner")
        p.edit_job(1, szSaveFolder=shared)
        # Temporary names of a killed run whose writer can no longer be looked at: each goes
        # once it has not changed for a day, if it is the user's own.
        two_days_ago = time.time() - 2 * 86400
        mine = shared / "mine.pdf.1-1-123456.part"
        theirs = shared / "theirs.pdf.1-1-654321.part"
        for leftover in (mine, theirs):
            leftover.write_bytes(b"half")
            os.utime(leftover, (two_days_ago, two_days_ago))
        self.user.give(theirs)

        p.start()
        wait_until(lambda: not mine.exists(), what="the user's own leftover to go")
        self.assertEqual(theirs.read_bytes(), b"half")

    def test_a_second_quillon_in_a_pid_namespace_of_its_own_leaves_a_running_jobs_pages(self):
        if subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "true"]).returncode != 0:
            skip_without_tool(self, "PID namespaces (unshare --pid --fork --mount-proc)")
        first = self.program("first")
        first.edit_job(2, bContinuousScan=1)
        first.start()
        first.ctl("load", *first.make_sheets(2))
        first.ctl("press", 2)
        # At the continue question the job's pages wait in its private folder.
        first.wait_for_continue_question()
        wait_until(lambda: len(first.leftover_pages()) == 2, what="the pages in the private folder")

        # The second sees other process ids, and a runtime folder of its own, as a container's
        # program does; it shares the temporary folder.
        second = self.program("second")
        second.tmp = first.tmp
        second.env["TMPDIR"] = str(first.tmp)
        second.output = open(second.root / "quillon.out", "w")
        start = 'mount -t tmpfs -o mode=0755 tmpfs /run/user && mkdir -m 0700 "/run/user/$(id -u)" && exec "$0"'
        second.process = subprocess.Popen(
            ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "sh", "-c", start,
             str(second.dist / "Quillon")],
            env=second.env, cwd=second.root, stdin=subprocess.DEVNULL, stdout=second.output,
            stderr=subprocess.STDOUT)
        # Its channel opens once its start-up clean-up is done.
        wait_until(lambda: second.ctl("state", check=False).returncode == 0, what="the second program")
        self.assertEqual(len(first.leftover_pages()), 2, "the running job's pages stay")
        self.assertEqual(list(second.pictures.glob("Recovered_*")), [])

        first.ctl("press", 2)  # go on: the empty feeder ends the job with its pages
        first.wait_for_job_end(2)
        pdfs = first.outputs("pdf")
        self.assertEqual(len(pdfs), 1)
        self.assertEqual(int(pdf_info(pdfs[0])["Pages"]), 2)


if __name__ == "__main__":
    unittest.main()
