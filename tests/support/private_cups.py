"""A CUPS scheduler of a test's own, for Python tests: cupsd started from a configuration,
socket, spool and logs inside the test's folder, never the machine's CUPS, stopped by its own
process id. `env()` gives what a program or a CUPS tool needs to talk to it. Its queues are
file: queues whose driver passes PDF on after CUPS's pdftopdf filter, so every job ends as a PDF
file (see PrivateCups.h for the C++ twin)."""

import os
import pwd
import grp
import subprocess
import time
from pathlib import Path

PPD = Path(__file__).resolve().parent / "file-queue.ppd"
START_TIMEOUT = 30.0


class CupsUnavailable(Exception):
    """cupsd could not start at all."""


class PrivateCups:
    def __init__(self, folder: Path):
        self.root = Path(folder) / "cups"
        self.socket = self.root / "cups.sock"
        self.process = None
        self._write_configuration()
        try:
            self.process = subprocess.Popen(
                ["cupsd", "-f", "-c", str(self.root / "cupsd.conf"), "-s", str(self.root / "cups-files.conf")],
                env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError as error:
            raise CupsUnavailable(f"cupsd cannot be started: {error}") from error
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise CupsUnavailable("the private cupsd ended at once: " + self.log_tail())
            if self.socket.exists() and self._tool(["lpstat", "-r"]).returncode == 0:
                return
            time.sleep(0.05)
        self.stop()
        raise CupsUnavailable("the private cupsd did not answer: " + self.log_tail())

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env.update(CUPS_SERVER=str(self.socket), CUPS_SERVERROOT=str(self.root / "client"))
        return env

    def _tool(self, arguments):
        return subprocess.run(arguments, env=dict(self.env(), HOME=str(self.root / "home")),
                              capture_output=True, text=True)

    def _write_configuration(self):
        for sub in ("ppd", "spool/tmp", "cache", "state", "log", "out", "client", "home"):
            (self.root / sub).mkdir(parents=True, exist_ok=True)
        # Run as root, cupsd runs its filters as lp: they must reach the spool.
        part = self.root
        while part != part.parent and part != Path("/tmp"):
            if part.stat().st_uid == os.geteuid():
                part.chmod(part.stat().st_mode & 0o7777 | 0o711)
            part = part.parent
        self.root.chmod(0o755)
        (self.root / "out").chmod(0o755)
        if os.geteuid() == 0:
            user, group, system_group = "lp", "lp", "root"
        else:
            user = pwd.getpwuid(os.geteuid()).pw_name
            group = system_group = grp.getgrgid(os.getegid()).gr_name
        (self.root / "cupsd.conf").write_text(
            f"Listen {self.socket}\nLogLevel debug\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
            "DefaultAuthType None\nErrorPolicy abort-job\nMaxJobs 0\nPreserveJobHistory Yes\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        r = self.root
        (self.root / "cups-files.conf").write_text(
            f"ServerRoot {r}\nRequestRoot {r}/spool\nTempDir {r}/spool/tmp\nStateDir {r}/state\n"
            f"CacheDir {r}/cache\nErrorLog {r}/log/error_log\nAccessLog {r}/log/access_log\n"
            f"PageLog {r}/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
            f"User {user}\nGroup {group}\nSystemGroup {system_group}\nFileDevice Yes\n")

    def add_file_queue(self, name, page_size="Letter"):
        result = self._tool(["lpadmin", "-p", name, "-E", "-v", f"file://{self.output_of(name)}", "-P", str(PPD),
                             "-o", f"PageSize={page_size}"])
        if result.returncode != 0:
            raise AssertionError(f"lpadmin {name}: {result.stderr}")

    def output_of(self, name):
        return self.root / "out" / f"{name}.pdf"

    def jobs(self, which="all"):
        """Lines of `lpstat -W which -o`: one per job."""
        return self._tool(["lpstat", "-W", which, "-o"]).stdout.splitlines()

    def page_log(self):
        """The scheduler's page log: a line per printed page with the job's name."""
        log = self.root / "log" / "page_log"
        return log.read_text(errors="replace") if log.exists() else ""

    def idle(self):
        return self.jobs("not-completed") == []

    def log_tail(self):
        log = self.root / "log" / "error_log"
        return log.read_text(errors="replace")[-2000:] if log.exists() else ""

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process = None
