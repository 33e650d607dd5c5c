#!/usr/bin/env python3
"""Quillon on a real X server, as a person meets it: Xvfb with a window manager (openbox) and a
tray host (trayer), driven with the mouse and keyboard through xdotool and judged from the screen
(the window tree, the window manager's stacking and state, screenshots of the root window), since
an offscreen grab has no stacking and no focus. Without a display at all the program runs headless."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from test_quillon import WAIT_SECONDS, Program, skip_without_tool, wait_until  # noqa: E402

X_TOOLS = ("Xvfb", "openbox", "trayer", "xdotool", "xwininfo", "xprop", "import", "convert")
SCREEN = (1280, 800)
PANEL_TITLE = "ViRivi112311r2"
# The status window's title follows what it is doing: it is found by its size.
STATUS_SIZE = (360, 150)
PROMPT_SIZE = (546, 205)
# Where the panel's four job buttons lie in it (59 x 59 each), and the status window's Cancel.
JOB_BUTTONS = [(38 + 110 * i, 77) for i in range(4)]
JOB_BUTTON_SIDE = 59
STATUS_CANCEL = (STATUS_SIZE[0] - 60, STATUS_SIZE[1] - 49)
# A line of `xwininfo -root -tree`: id, name, class, size, place in the parent, place on the root.
TREE_LINE = re.compile(r'(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)): \((.*?)\)\s+(\d+)x(\d+)'
                       r'\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)')


class Window:
    def __init__(self, match):
        self.id = match.group(1)
        self.name = match.group(2) or ""
        self.wm_class = match.group(3)
        self.width, self.height = int(match.group(4)), int(match.group(5))
        self.x, self.y = int(match.group(6)), int(match.group(7))

    @property
    def size(self):
        return self.width, self.height


class Desktop:
    """One X server of its own, with openbox and trayer when asked; each stopped by its own PID."""

    def __init__(self, home: Path, window_manager=True, tray_host=True):
        self.home = home
        self.processes = []
        self.display = self.start_server()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=str(home))
        self.env.pop("WAYLAND_DISPLAY", None)
        if window_manager:
            self.spawn(["openbox", "--sm-disable"])
            wait_until(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                       what="the window manager")
        if tray_host:
            self.start_tray_host()

    def start_tray_host(self, attempts=3):
        """trayer, once its panel is on the screen. A fixed width: an empty panel that asks for
        its icons' width may stay unmapped. Even so, on a loaded machine without a window manager
        its panel now and then never maps; a trayer started again maps it."""
        for attempt in range(1, attempts + 1):
            tray = self.spawn(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                               "--width", "48", "--height", "24", "--SetDockType", "true",
                               "--SetPartialStrut", "false"])
            try:
                wait_until(lambda: any(w.name == "panel" and "trayer" in w.wm_class and self.viewable(w)
                                       for w in self.windows()), timeout=WAIT_SECONDS / attempts,
                           what="the tray host's panel")
                return
            except AssertionError:
                if attempt == attempts:
                    raise
                self.processes.remove(tray)
                tray.kill()
                tray.wait()

    def start_server(self):
        """A display number of its own, away from the low numbers that desktops and other tools
        take for granted: whatever else drives the screen :0 never reaches this one."""
        first = 200 + os.getpid() % 600
        for number in range(first, first + 50):
            reading, writing = os.pipe()
            server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(writing), "-screen", "0",
                                       f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"], pass_fds=(writing,),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(writing)
            with os.fdopen(reading) as answer:
                started = answer.readline().strip()
            if started:
                self.processes.append(server)
                return f":{started}"
            server.wait()  # that number was taken: its server ended at once
        raise AssertionError("Xvfb did not start")

    def spawn(self, command, **options):
        process = subprocess.Popen(command, env=getattr(self, "env", None), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def stop(self):
        for process in reversed(self.processes):
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    # --- looking at the screen -----------------------------------------------------------------
    def x(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True).stdout

    def windows(self):
        return [Window(m) for m in TREE_LINE.finditer(self.x("xwininfo", "-root", "-tree"))]

    def viewable(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", window.id)

    def shown(self, name=None, size=None):
        """The viewable window of that name and size (either may be left open), or None."""
        for window in self.windows():
            if name in (None, window.name) and size in (None, window.size) and self.viewable(window):
                return window
        return None

    def settled(self, name=None, size=None):
        """The viewable window once two looks in a row find it at the same place."""
        def same_place():
            first, second = self.shown(name, size), self.shown(name, size)
            return second if first and second and (first.x, first.y) == (second.x, second.y) else None
        return wait_until(same_place, what=f"{name or size} to settle")

    def stacking(self):
        """The managed windows, bottom to top, as the window manager stacks them."""
        return re.findall(r"0x[0-9a-f]+", self.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").split("#")[-1])

    def screenshot(self, path: Path):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], env=self.env, check=True)
        return path

    @staticmethod
    def blueness(shot: Path, x, y, width, height):
        """How much bluer than red a part of a screenshot is on average (0 for grey or white)."""
        out = subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                              "-format", "%[fx:mean.b-mean.r]", "info:"], capture_output=True, text=True, check=True)
        return float(out.stdout)

    # --- acting as the user --------------------------------------------------------------------
    def click(self, x, y, window=None):
        """A click at x, y; on window once the window manager has made it the active one."""
        # Apart: chained after windowactivate, a click would be sent to that window as a synthetic event.
        if window is not None:
            subprocess.run(["xdotool", "windowactivate", "--sync", str(int(window.id, 16))], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], env=self.env, check=True)

    def key(self, window, key):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(int(window.id, 16))], env=self.env, check=True)
        subprocess.run(["xdotool", "key", key], env=self.env, check=True)


def tray_icon(desktop):
    """Quillon's icon as the tray host shows it: a window of the program inside the host's panel."""
    for window in desktop.windows():
        if window.name == "Quillon" and window.size == (22, 22) and desktop.viewable(window):
            return window
    return None


class DesktopTest(unittest.TestCase):
    def setUp(self):
        missing = [tool for tool in X_TOOLS if shutil.which(tool) is None]
        if missing:
            skip_without_tool(self, "needs " + ", ".join(missing))
        self.folder = tempfile.TemporaryDirectory(prefix="quillon-desktop-", ignore_cleanup_errors=True)
        self.root = Path(self.folder.name)
        self.program = Program(self.root / "program")
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.program.close)
        self.shots = 0

    def on_desktop(self, **kinds):
        desktop = Desktop(self.program.home, **kinds)
        self.addCleanup(desktop.stop)
        self.program.env["DISPLAY"] = desktop.display
        self.program.env.pop("QT_QPA_PLATFORM", None)
        self.desktop = desktop
        return desktop

    def shot(self, what):
        self.shots += 1
        return self.desktop.screenshot(self.root / f"{self.shots:02d}_{what}.png")

    def assert_panel_on_top(self, panel):
        """The panel's job buttons are what the screen shows, not the backdrop's skin under them."""
        stack = self.desktop.stacking()
        host = [w.id for w in self.desktop.windows() if w.name == "Quillon" and w.size[0] == 474]
        self.assertIn(panel.id, stack)
        for backdrop in host:
            if backdrop in stack:
                self.assertGreater(stack.index(panel.id), stack.index(backdrop), "the panel is under its backdrop")
        shot = self.shot("panel")
        for left, top in JOB_BUTTONS:
            self.assertGreater(Desktop.blueness(shot, panel.x + left, panel.y + top, JOB_BUTTON_SIDE, JOB_BUTTON_SIDE),
                               0.05, f"no job button drawn on the screen at {left},{top} of the panel")

    def assert_on_work_area(self, window):
        self.assertGreaterEqual(window.x, 0)
        self.assertGreaterEqual(window.y, 0)
        self.assertLessEqual(window.x + window.width, SCREEN[0])
        self.assertLessEqual(window.y + window.height, SCREEN[1])

    def test_a_click_on_the_tray_icon_shows_the_panel_on_top_and_a_job_button_starts_its_job(self):
        p = self.program
        desktop = self.on_desktop()
        p.start()
        icon = wait_until(lambda: tray_icon(desktop), what="the tray icon")
        self.assertIsNone(desktop.shown(PANEL_TITLE), "the panel shows before the icon is clicked")
        p.ctl("load", *p.make_sheets(2))
        desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
        panel = wait_until(lambda: desktop.shown(PANEL_TITLE), what="the panel on the screen")
        self.assert_on_work_area(panel)
        wait_until(lambda: PANEL_TITLE in [w.name for w in desktop.windows() if w.id in desktop.stacking()],
                   what="the window manager to take the panel")
        panel = desktop.settled(PANEL_TITLE)
        self.assert_panel_on_top(panel)
        left, top = JOB_BUTTONS[0]
        desktop.click(panel.x + left + JOB_BUTTON_SIDE // 2, panel.y + top + JOB_BUTTON_SIDE // 2)
        p.wait_for_job_end(1)
        self.assertEqual(len(p.outputs("jpg")), 2)

    def test_the_status_window_stays_on_the_screen_from_the_first_page_of_a_batch_to_its_last(self):
        p = self.program
        desktop = self.on_desktop()
        p.edit_job(1, bContinuousScan=0)
        p.start()
        wait_until(lambda: tray_icon(desktop), what="the tray icon")
        sheets = 30
        p.ctl("load", *p.make_sheets(sheets))
        p.ctl("press", 1)
        # Sampled between the first page and the last: the window never leaves the screen meanwhile.
        seen, hidden = set(), set()
        deadline = time.monotonic() + WAIT_SECONDS
        while len(p.outputs("jpg")) < sheets and time.monotonic() < deadline:
            pages = len(p.outputs("jpg"))
            shown = desktop.shown(size=STATUS_SIZE) is not None
            if 1 <= pages < sheets and len(p.outputs("jpg")) == pages:
                (seen if shown else hidden).add(pages)
        self.assertEqual(hidden, set(), f"the status window was off the screen after pages {sorted(hidden)}")
        self.assertTrue(seen, "no page of the batch was seen with the status window")
        p.wait_for_job_end(1)
        wait_until(lambda: desktop.shown(size=STATUS_SIZE) is None, what="the status window to go")

    def test_the_status_windows_cancel_in_a_batch_asks_whether_to_keep_the_pages(self):
        p = self.program
        desktop = self.on_desktop()
        p.edit_job(1, bContinuousScan=1)
        # A scanner's pace: the cancel meets a running batch.
        p.set_layer_setting("SheetsPerMinute", "120")
        p.start()
        wait_until(lambda: tray_icon(desktop), what="the tray icon")
        p.ctl("load", *p.make_sheets(30))
        p.ctl("press", 1)
        wait_until(lambda: p.outputs("jpg"), what="the batch's first page")
        wait_until(lambda: desktop.shown(size=STATUS_SIZE), what="the status window")
        status = desktop.settled(size=STATUS_SIZE)
        self.shot("status")
        desktop.click(status.x + STATUS_CANCEL[0], status.y + STATUS_CANCEL[1])
        question = wait_until(lambda: desktop.shown(size=PROMPT_SIZE), what="the keep-or-discard question")
        self.shot("keep_or_discard")
        self.assertLess(len(p.outputs("jpg")), 30, "the batch was not cancelled")
        desktop.key(question, "Escape")  # No: the cancelled job's pages go
        wait_until(lambda: p.outputs("jpg") == [], what="the cancelled job's pages to go")

    def test_without_a_tray_host_the_panel_is_on_the_screen_after_the_start(self):
        p = self.program
        desktop = self.on_desktop(tray_host=False)
        p.start()
        panel = wait_until(lambda: desktop.shown(PANEL_TITLE), what="the panel on the screen")
        self.assert_on_work_area(panel)
        wait_until(lambda: panel.id in desktop.stacking(), what="the window manager to take the panel")
        self.assert_panel_on_top(desktop.settled(PANEL_TITLE))

    def test_without_a_window_manager_the_tray_click_shows_the_panel_on_top(self):
        p = self.program
        desktop = self.on_desktop(window_manager=False)
        p.start()
        icon = wait_until(lambda: tray_icon(desktop), what="the tray icon")
        p.ctl("load", *p.make_sheets(1))
        desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
        wait_until(lambda: desktop.shown(PANEL_TITLE), what="the panel on the screen")
        panel = desktop.settled(PANEL_TITLE)
        left, top = JOB_BUTTONS[0]
        desktop.click(panel.x + left + JOB_BUTTON_SIDE // 2, panel.y + top + JOB_BUTTON_SIDE // 2)
        p.wait_for_job_end(1)

    def test_without_any_display_the_program_starts_headless_and_says_where_a_jobs_files_are(self):
        p = self.program
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            p.env.pop(key, None)
        p.set_destination(2, 3)
        p.edit_job(2, bContinuousScan=0, bOpenImage=0)
        p.start()
        self.assertIn("runs headless", p.printed())
        for button, suffix, count in ((1, "jpg", 2), (2, "pdf", 1)):
            p.ctl("load", *p.make_sheets(2, f"button{button}"))
            p.ctl("press", button)
            p.wait_for_job_end(button)
            self.assertEqual(len(p.outputs(suffix)), count)
            for output in p.outputs(suffix):
                wait_until(lambda: f"job of button {button} made {output}" in p.log(), what=f"{output} in the log")
                wait_until(lambda: str(output) in p.printed(), what=f"{output} on the terminal")
        self.assertEqual(p.printed().count("Quillon says:"), 2)
        self.assertEqual(p.terminate(), 0)


if __name__ == "__main__":
    unittest.main()
