"""The same private world, but the program runs in a Wayland session:
Debian's weston nested in Xvfb with its X11 backend, so that xdotool can
drive it as a user would and screenshots show what the user sees."""

import os
import subprocess

from world import App, Failure, World, colour_mask, wait_for

SOCKET = "wl-test"
SCREEN = (1920, 1080)  # Xvfb's screen, which holds weston's output window
WINDOW = (0x0D, 0x11, 0x17)  # the window and the start page
SITE = (0x20, 0x20, 0x20)  # the fake site's pages in these scenarios
# What GDK prints when the compositor offers no keyboard; nothing else
# critical is tolerated.
KNOWN_CRITICAL = "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed"


class WaylandWorld(World):
    def __init__(self, binary, sitio):
        # weston is the only X client that matters: no X window manager.
        super().__init__(binary, sitio, window_manager=False)

    def __enter__(self):
        super().__enter__()
        runtime = self.env["XDG_RUNTIME_DIR"]
        try:
            self._spawn(["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--width=1600",
                         "--height=1000", "--idle-time=0"],
                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: os.path.exists(f"{runtime}/{SOCKET}"), "weston's Wayland socket")
            wait_for(lambda: "Weston Compositor" in self.x("xwininfo", "-root", "-children").stdout,
                     "weston's output window")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def launch(self, args=(), env=None, cwd=None):
        # A Wayland session as the program sees it: no X display at all.
        e = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        e.update({"WAYLAND_DISPLAY": SOCKET, "GDK_BACKEND": "wayland"})
        e.update(env or {})
        proc = self._spawn([self.binary, *args], env=e, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
        app = WaylandApp(self, proc)
        self.apps.append(app)
        return app


class WaylandApp(App):
    """The program's window as seen on weston's output."""

    def find_window(self):
        # The window shows #0d1117 (window and start page) before anything,
        # then the fake site's pages #202020: a quick start can be past the
        # first colour before the first screenshot.
        self.window = "root"

        def shown():
            raw = self.pixels()[2]
            return self.alive() and (self.box_in(raw, WINDOW) or self.box_in(raw, SITE))

        wait_for(shown, "the program's window on weston")
        return self.window

    def pixels(self):
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.world.env,
                             capture_output=True, timeout=60).stdout
        return *SCREEN, raw

    def box_of(self, rgb, minimum=100):
        """The bounding box (left, top, right, bottom) of the rows and
        columns that hold at least `minimum` pixels of one colour, so that
        a few stray pixels elsewhere on the screen don't count."""
        return self.box_in(self.pixels()[2], rgb, minimum)

    @staticmethod
    def box_in(raw, rgb, minimum=100):
        w, h = SCREEN
        mask = colour_mask(raw, w, h, rgb)
        ys = [y for y in range(h) if mask[y * w:(y + 1) * w].count(1) >= minimum]
        xs = [x for x in range(w) if mask[x::w].count(1) >= minimum]
        return (xs[0], ys[0], xs[-1], ys[-1]) if xs and ys else None

    def content_box(self):
        return self.box_of(WINDOW)

    def click(self, x, y):
        # weston takes the pointer in only when it enters its output window:
        # leave the window (it is 1600x1000 at the screen's corner), come
        # back in at the target, then press.
        self.world.x("xdotool", "mousemove", "1900", "1070", "sleep", "0.1", "mousemove", str(x), str(y),
                     "sleep", "0.1", "click", "1")

    def key(self, keys):
        self.world.x("xdotool", "key", keys)

    def close_button(self, box):
        """Where GTK draws the close button: in its own title bar, above the
        content's top right corner."""
        left, top, right, bottom = box
        return right - 17, top - 19

    def close(self, box=None):
        box = box or self.content_box()
        if box is None:
            raise Failure("the window is not on screen")
        self.click(*self.close_button(box))
        code = self.wait_exit()
        # weston fades a closed window out: until it has gone, a later
        # launch's window could be taken for it.
        def gone():
            raw = self.pixels()[2]
            return not (self.box_in(raw, WINDOW) or self.box_in(raw, SITE))

        wait_for(gone, "the closed window to leave weston's screen")
        return code

    def criticals(self):
        return [l for l in super().criticals() if KNOWN_CRITICAL not in l]
