"""One program running on a desktop for a measure: its process (a session
of its own), its output in a log file, its window, its processes, and its
close, after which none of its processes may be left."""

import os
import signal
import subprocess
import time

import world as e2e

from harness import procfs

READY_WAIT = 90.0  # seconds from the launch to the window and the page following the feed
CLOSE_WAIT = 15.0  # seconds a program may take to exit once asked to close
OUTLIVE = 10.0  # seconds its processes may take to end after it


class Running:
    def __init__(self, desktop, name, args, env, log_path):
        self.desktop, self.name, self.log_path = desktop, name, log_path
        self.log_file = open(log_path, "w+")
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self.log_file,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.window = None  # the X window id, or sway's container id

    @property
    def pid(self):
        return self.proc.pid

    def members(self):
        return procfs.members(self.proc.pid)

    def find_window(self, timeout=READY_WAIT):
        def found():
            if self.proc.poll() is not None:
                raise e2e.Failure(f"the program ended with {self.proc.returncode} before its window showed")
            return self.desktop.window_of(self.members())

        self.window = e2e.wait_for(found, "the program's window to be managed", timeout=timeout)
        return self.window

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def close(self, say=None):
        """Closes the window as the window manager would; then every process
        of the program must be gone (those left are killed, by their ids).
        Returns the exit status (None when it had to be killed) and the names
        of the processes left behind."""
        pids = self.members()
        code = self.proc.poll()
        if code is None:
            if self.desktop.wayland:
                if self.window is not None:
                    try:
                        self.desktop.close(self.window)
                    except e2e.Failure as e:
                        if say:
                            say(f"{self.name}: {e}")
            else:
                self.desktop.close_all(pids)
            try:
                code = self.proc.wait(timeout=CLOSE_WAIT)
            except subprocess.TimeoutExpired:
                if say:
                    say(f"{self.name} did not exit within {CLOSE_WAIT:.0f}s of the close; killing it")
                self.proc.kill()
                self.proc.wait(timeout=e2e.WAIT)
                code = None
        deadline = time.monotonic() + OUTLIVE
        left = [p for p in pids if os.path.exists(f"/proc/{p}")]
        while left and time.monotonic() < deadline:
            time.sleep(0.2)
            left = [p for p in left if os.path.exists(f"/proc/{p}") and not procfs.ended(p)]
        names = [procfs.comm(p) for p in left]
        for p in left:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if left and say:
            say(f"{self.name}: {len(left)} of its processes outlived it by {OUTLIVE:.0f} s and were killed")
        self.log_file.close()
        return code, names
