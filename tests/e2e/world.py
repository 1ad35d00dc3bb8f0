"""A private world for running the real program end to end.

Inside fresh mount and network namespaces it sets up: a fake https site for
the site address's host (its own CA, /etc/hosts and the CA bundle bind
mounted), an Xvfb display with openbox, a private D-Bus session bus, fresh
HOME and XDG folders, and a catcher standing in for the desktop's default
browser and mail program. Nothing outside the namespaces changes.
"""

import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# How long any single wait may take before the test fails.
WAIT = float(os.environ.get("QUINAR_E2E_WAIT", "30"))


class Failure(Exception):
    pass


# Lines that AddressSanitizer and UndefinedBehaviorSanitizer start their
# reports with.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                   "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer")


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_clean_exit(app):
    """Closes the window; the program must exit 0 with no critical warning."""
    code = app.close()
    expect(code == 0, f"closing the window should exit 0, got {code}\n{app.stderr()}")
    expect(not app.criticals(), "critical warnings on stderr:\n" + "\n".join(app.criticals()))


def wait_for(predicate, what, timeout=WAIT, interval=0.1):
    """Polls until predicate() is truthy; fails with `what` after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)


def enter_namespaces():
    """Re-runs this script in private mount and network namespaces."""
    if os.environ.get("QUINAR_E2E_INSIDE") == "1":
        return
    os.environ["QUINAR_E2E_INSIDE"] = "1"
    cmd = ["unshare", "--mount", "--net", "--fork"]
    if os.geteuid() != 0:
        cmd.append("--map-root-user")
    os.execvp("unshare", cmd + [sys.executable] + sys.argv)


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kw)


# Runs the program as a subreaper, as the first process of a container is:
# the orphans of its descendants become its children, for it to wait for.
ADOPTING_ORPHANS = (sys.executable, "-c", "import ctypes, os, sys; ctypes.CDLL(None).prctl(36, 1, 0, 0, 0); "
                    "os.execv(sys.argv[1], sys.argv[1:])")


# ---------------------------------------------------------------- the site

SITE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; color: #eee; } a.box { display: block; width: 200px; height: 80px; }</style>
</head>
<body>
<a class="box" id="b" href="/app/b" style="background: #ff00ff">b</a>
<script>
const post = (path, data) => fetch(path, { method: "POST", body: JSON.stringify(data) });
let sent = 0;
for (const type of ["mousedown", "mouseup"]) {
  // A beacon survives the navigation that the event may start. Beacons may
  // reach the site out of order: "n" numbers them within the page.
  addEventListener(type, (e) => navigator.sendBeacon("/app/event", JSON.stringify({
    type, button: e.button, detail: e.detail, x: e.clientX, y: e.clientY, target: e.target.localName, n: ++sent,
  })));
}
// pageshow also fires when the page comes back from the page cache.
addEventListener("pageshow", () => post("/app/report", {
  marker: window.quinarEscritorio === undefined ? null : window.quinarEscritorio,
  webkit: typeof window.webkit,
  href: location.href,
  historyLength: history.length,
  language: navigator.language,
}).then(() => { document.title = "Quinar Sitio · listo"; }));
</script>
</body></html>
"""


class Site:
    """The fake https site: serves /app/ and records every request."""

    def __init__(self, host, certfile, keyfile, page=SITE_PAGE):
        self.host = host
        self.page = page
        # Further answers by path: path -> (content type, bytes, or a function
        # of the request's path and query returning bytes).
        self.files = {}
        # Paths answered with "302 Found" and this Location.
        self.redirects = {}
        self.page_delay = 0.0  # seconds before a page's answer: a server's think time
        self.requests = []  # (method, path, accept, time.monotonic() on arrival)
        self.reports = []
        self.events = []
        self.lock = threading.Lock()
        self.certfile, self.keyfile = certfile, keyfile
        self.server = None

    def start(self):
        site = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _record(self, body=None):
                with site.lock:
                    accept = self.headers.get("Accept", "")
                    site.requests.append((self.command, self.path, accept, time.monotonic()))
                    if body is not None:
                        kind = site.events if self.path == "/app/event" else site.reports
                        kind.append(json.loads(body))

            def do_GET(self):
                self._record()
                parts = urllib.parse.urlsplit(self.path)
                path = parts.path
                if path in site.redirects:
                    self.send_response(302)
                    self.send_header("Location", site.redirects[path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if path in site.files:
                    kind, body = site.files[path]
                    data = body(path, parts.query) if callable(body) else body
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                elif path.startswith("/app/"):
                    if site.page_delay:
                        time.sleep(site.page_delay)
                    data = site.page.encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                else:
                    data = b"not here"
                    self.send_response(404)
                    self.send_header("Content-Type", "text/plain")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self._record(body)
                self.send_response(204)
                self.end_headers()

        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(self.certfile, self.keyfile)
        ThreadingHTTPServer.allow_reuse_address = True
        self.server = ThreadingHTTPServer(("127.0.0.1", 443), Handler)
        self.server.socket = ctx.wrap_socket(self.server.socket, server_side=True)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def navigations(self):
        """GETs of site pages made as document loads (not fetches)."""
        with self.lock:
            return [p for (m, p, a, _) in self.requests if m == "GET" and a.startswith("text/html")]

    def probes(self):
        """GETs of site pages made by script fetches."""
        with self.lock:
            return [p for (m, p, a, _) in self.requests if m == "GET" and not a.startswith("text/html")]

    def reports_of(self, kind):
        """The page's reports of one kind, in the order they came."""
        with self.lock:
            return [r for r in self.reports if r.get("kind") == kind]

    def report_count(self):
        with self.lock:
            return len(self.reports)


# ---------------------------------------------------------------- the world


class World:
    def __init__(self, binary, sitio, window_manager=True):
        self.window_manager = window_manager
        self.binary = os.path.abspath(binary)
        self.sitio = sitio
        self.host = urllib.parse.urlsplit(sitio).hostname
        self.root = tempfile.mkdtemp(prefix="quinar-e2e-")
        self.procs = []
        self.apps = []
        self.display = None
        self.env = {}
        self.site = None
        self.mounts = []

    def _bind(self, source, target):
        run("mount", "--bind", source, target)
        self.mounts.append(target)

    # -- set-up
    def __enter__(self):
        enter_namespaces()
        try:
            self._network()
            self._tls()
            self._display()
            self._bus()
            self._catcher()
        except BaseException:
            # Nothing started for a world that failed to come up outlives it.
            self.__exit__(None, None, None)
            raise
        self.site = Site(self.host, f"{self.root}/site.pem", f"{self.root}/site.key")
        return self

    def __exit__(self, *exc):
        if self.site:
            self.site.stop()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
                p.wait()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for target in reversed(self.mounts):
            subprocess.run(["umount", target], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def _network(self):
        run("ip", "link", "set", "lo", "up")
        if subprocess.run(["ip", "link", "show", "v0"], capture_output=True).returncode == 0:
            self._bind(self._hosts_file(), "/etc/hosts")
            return
        # glib's resolver passes AI_ADDRCONFIG: with only loopback up every
        # name fails, so give the namespace one address that carries nothing.
        run("ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1")
        run("ip", "addr", "add", "192.0.2.1/32", "dev", "v0")
        run("ip", "link", "set", "v0", "up")
        run("ip", "link", "set", "v1", "up")
        self._bind(self._hosts_file(), "/etc/hosts")

    def _hosts_file(self):
        hosts = f"{self.root}/hosts"
        with open(hosts, "w") as f:
            f.write(f"127.0.0.1 localhost {self.host}\n::1 localhost\n")
        return hosts

    def _tls(self):
        r = self.root
        # P-256 keys: made in a few milliseconds, where RSA's took up to a
        # second of each scenario.
        key = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes")
        run("openssl", "req", "-x509", *key, "-days", "2",
            "-subj", "/CN=Quinar test CA", "-keyout", f"{r}/ca.key", "-out", f"{r}/ca.pem",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        run("openssl", "req", *key, "-subj", f"/CN={self.host}",
            "-keyout", f"{r}/site.key", "-out", f"{r}/site.csr")
        with open(f"{r}/site.ext", "w") as f:
            f.write(f"subjectAltName=DNS:{self.host}\nextendedKeyUsage=serverAuth\n")
        run("openssl", "x509", "-req", "-in", f"{r}/site.csr", "-CA", f"{r}/ca.pem", "-CAkey", f"{r}/ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", f"{r}/site.ext", "-out", f"{r}/site.pem")
        self._bind(f"{r}/ca.pem", "/etc/ssl/certs/ca-certificates.crt")

    def _spawn(self, args, **kw):
        p = subprocess.Popen(args, **kw)
        self.procs.append(p)
        return p

    def _display(self):
        # The X server's socket folder, private to this world: a sandboxed
        # web process has no network namespace in common with the server, so
        # it reaches the display only through the socket file that WebKit
        # binds in, which another world's server of the same number could
        # otherwise replace on the shared /tmp.
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "mode=1777", "quinar-x11", "/tmp/.X11-unix")
        self.mounts.append("/tmp/.X11-unix")
        # Xvfb compiles its keymap into /var/lib/xkb/server-<display>.xkm and
        # reads it back; every world's display is :0, so two worlds starting
        # together would take each other's file. Each world keeps its own.
        os.makedirs(f"{self.root}/xkb", exist_ok=True)
        self._bind(f"{self.root}/xkb", "/var/lib/xkb")
        read_fd, write_fd = os.pipe()
        self.xvfb_log = os.path.join(self.root, "xvfb.log")
        with open(self.xvfb_log, "wb") as log:
            # -noreset: an X server resets when its last client leaves, and
            # refuses clients meanwhile; a check of the display (xprop) that
            # ends just before openbox connects would leave openbox no display.
            # -r: no key repeats, which a loaded machine made of typed keys
            # whose release came late ("doji" typed as "dddddddddoji").
            self.xvfb = self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten",
                                     "tcp", "-noreset", "-r"], pass_fds=(write_fd,), stdout=log, stderr=log)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = f":{number}"
        for d in ("home", "data", "config", "runtime", "cache"):
            os.makedirs(f"{self.root}/{d}", mode=0o700, exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "HOME": f"{self.root}/home",
            "XDG_DATA_HOME": f"{self.root}/data",
            "XDG_CONFIG_HOME": f"{self.root}/config",
            "XDG_CACHE_HOME": f"{self.root}/cache",
            "XDG_RUNTIME_DIR": f"{self.root}/runtime",
            "NO_AT_BRIDGE": "1",
            "LANG": "es_ES.UTF-8" if self._has_spanish() else "C.UTF-8",
            # For a build with the sanitizers (ignored by any other): leak
            # detection is off, since GTK's and WebKit's caches that live
            # until exit would drown our own leaks; every other report
            # fails the scenario (sanitizer_reports).
            "ASAN_OPTIONS": "detect_leaks=0",
            "UBSAN_OPTIONS": "print_stacktrace=1",
        }
        if not self.window_manager:
            return
        self._window_manager()

    def _window_manager(self):
        """Starts openbox and waits until it manages the display. An openbox
        that ends before it does is started once more; its output is kept for
        the failure's message."""
        log_path = os.path.join(self.root, "openbox.log")

        def managed():
            return subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, text=True).stdout.find("window id") >= 0

        for attempt in (1, 2):
            with open(log_path, "ab") as log:
                wm = self._spawn(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=log)
            try:
                wait_for(lambda: managed() or wm.poll() is not None, "openbox to manage the display",
                         timeout=2 * WAIT)
            except Failure:
                with open(log_path, errors="replace") as log:
                    raise Failure(f"openbox did not manage the display within {2 * WAIT:.0f}s; "
                                  f"its output:\n{log.read()}") from None
            if managed():
                return
        with open(log_path, errors="replace") as log, open(self.xvfb_log, errors="replace") as xvfb:
            state = "running" if self.xvfb.poll() is None else f"ended with {self.xvfb.returncode}"
            raise Failure(f"openbox ended twice without managing the display {self.display}; its output:\n{log.read()}"
                          f"Xvfb ({state}) said:\n{xvfb.read()[-2000:]}")

    @staticmethod
    def _has_spanish():
        out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
        return "es_es.utf8" in out.split()

    def _bus(self):
        out = run("dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1",
                  f"--address=unix:path={self.root}/runtime/bus").stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.bus_pid = int(out[1])

    def _catcher(self):
        """The desktop's default application for http, https and mailto."""
        self.opened_file = f"{self.root}/opened.txt"
        apps = f"{self.root}/data/applications"
        os.makedirs(apps, exist_ok=True)
        with open(f"{apps}/catcher.desktop", "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Catcher\n"
                    f"Exec=sh -c 'echo \"$1\" >> {self.opened_file}' catcher %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n")
        with open(f"{self.root}/config/mimeapps.list", "w") as f:
            f.write("[Default Applications]\n")
            for s in ("http", "https", "mailto"):
                f.write(f"x-scheme-handler/{s}=catcher.desktop\n")

    def opened(self):
        try:
            with open(self.opened_file) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    # -- the program
    def launch(self, args=(), env=None, cwd=None, wrapper=()):
        """Starts the program; `wrapper` is a command that runs it in its
        place (its last argument the program), such as ADOPTING_ORPHANS."""
        e = dict(self.env)
        e.update(env or {})
        app = App(self, self._spawn([*wrapper, self.binary, *args], env=e, cwd=cwd, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True))
        self.apps.append(app)
        return app

    def sanitizer_reports(self):
        """The sanitizer reports that any launch of the program wrote."""
        reports = []
        for app in self.apps:
            if app.proc.poll() is not None:
                app.drained.wait(WAIT)
            for line in app.stderr().splitlines():
                if any(mark in line for mark in SANITIZER_MARKS):
                    reports.append(f"pid {app.proc.pid}: {line}")
        return reports

    def x(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=WAIT)

    def managed_windows(self):
        """The top-level windows that the window manager manages, minimised
        or not, as (id, pid, class), from its client list. A search of the
        window tree can come back empty while other windows come and go."""
        rows = []
        for line in self.x("wmctrl", "-l", "-p", "-x").stdout.splitlines():
            fields = line.split()
            if len(fields) >= 4 and fields[2].isdigit():
                rows.append((fields[0], int(fields[2]), fields[3]))
        return rows


class App:
    """One running instance of the program."""

    def __init__(self, world, proc):
        self.world = world
        self.proc = proc
        self.window = None
        self._stderr = []
        self.drained = threading.Event()
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.proc.stderr:
            self._stderr.append(line)
        self.drained.set()

    def stderr(self):
        return "".join(self._stderr)

    def alive(self):
        """True while the program runs; a failure that shows its standard
        error once it has ended."""
        if self.proc.poll() is not None:
            self.drained.wait(WAIT)
            raise Failure(f"the program exited with {self.proc.returncode}:\n{self.stderr()}")
        return True

    def find_window(self):
        def search():
            self.alive()
            out = self.world.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)).stdout.split()
            return out[0] if out else None

        self.window = wait_for(search, "the program's window to be mapped")
        return self.window

    def title(self):
        r = self.world.x("xdotool", "getwindowname", self.window)
        return r.stdout.rstrip("\n") if r.returncode == 0 else None

    def wait_title(self, title):
        wait_for(lambda: self.alive() and self.title() == title,
                 f"the window title to become {title!r} (it is {self.title()!r})")

    def activate(self):
        self.world.x("xdotool", "windowactivate", "--sync", self.window)

    def key(self, keys):
        self.activate()
        self.world.x("xdotool", "key", "--clearmodifiers", keys)

    def geometry(self):
        out = self.world.x("xdotool", "getwindowgeometry", "--shell", self.window).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}

    def wm_state(self):
        """The atom names in the window's _NET_WM_STATE (MAXIMIZED_VERT, ...)."""
        out = self.world.x("xprop", "-id", self.window, "_NET_WM_STATE").stdout
        _, _, atoms = out.partition("=")
        return {a.strip().removeprefix("_NET_WM_STATE_") for a in atoms.split(",") if a.strip()}

    def frame_origin(self):
        """The top-left corner of the window manager's frame, in root
        coordinates: the content's position less _NET_FRAME_EXTENTS."""
        info = self.world.x("xwininfo", "-id", self.window).stdout
        values = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        out = self.world.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS").stdout
        _, _, extents = out.partition("=")
        left, _right, top, _bottom = (int(v) for v in extents.split(",")) if extents.strip() else (0, 0, 0, 0)
        return x - left, y - top

    def move(self, x, y):
        """Asks for the window to move (the window manager places it)."""
        self.world.x("xdotool", "windowmove", self.window, str(x), str(y))

    def resize(self, width, height):
        """Asks for the window's content area to take this size."""
        self.world.x("xdotool", "windowsize", self.window, str(width), str(height))

    def set_maximized(self, maximized):
        """Maximises or restores the window through the window manager."""
        change = "add" if maximized else "remove"
        self.world.x("wmctrl", "-i", "-r", self.window, "-b", f"{change},maximized_vert,maximized_horz")

    def pixels(self):
        """The window's content as (width, height, RGB bytes)."""
        g = self.geometry()
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"], env=self.world.env,
                             capture_output=True, timeout=WAIT).stdout
        return g["WIDTH"], g["HEIGHT"], raw

    def find_colour(self, rgb, minimum=50, tolerance=0):
        """Bounding box centre of the pixels of one colour (each channel
        within tolerance: a decoded video's colours are not exact), or None."""
        w, h, raw = self.pixels()
        mask = colour_mask(raw, w, h, rgb, tolerance)
        if mask.count(1) < minimum:
            return None
        first, last = mask.find(1), mask.rfind(1)
        rows = (mask[y * w:(y + 1) * w] for y in range(first // w, last // w + 1))
        columns = [(row.find(1), row.rfind(1)) for row in rows if 1 in row]
        left, right = min(c for c, _ in columns), max(c for _, c in columns)
        return (left + right) // 2, (first // w + last // w) // 2

    def click_colour(self, rgb, what):
        """Clicks the centre of a control drawn in one colour, once it shows."""
        self.click(*wait_for(lambda: self.find_colour(rgb), f"the control {what!r}"))

    def click(self, x, y):
        self.activate()
        self.world.x("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def close(self):
        """Closes the window as its title bar's close button does: the window
        manager asks the program to close it (WM_DELETE_WINDOW)."""
        self.world.x("wmctrl", "-i", "-c", self.window)
        return self.wait_exit()

    def wait_exit(self, timeout=WAIT):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not exit within {timeout:.0f}s; {self.describe()}")
        # What it wrote last may still be on its way through the reading
        # thread: a check of its standard error right after the exit needs it.
        self.drained.wait(WAIT)
        return self.proc.returncode

    def describe(self):
        """What the program is doing, for a failure message: its windows and
        where its threads are."""
        windows = self.world.x("xdotool", "search", "--pid", str(self.proc.pid)).stdout.split()
        stacks = ""
        if shutil.which("gdb"):
            out = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex", "thread apply all bt 12"],
                                 capture_output=True, text=True, timeout=60).stdout
            stacks = "\n".join(l for l in out.splitlines() if l.startswith(("#", "Thread")))
        return f"windows {windows}; active {self.world.x('xdotool', 'getactivewindow').stdout.strip()}\n{stacks}"

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()

    def web_processes(self):
        """The pids of the web processes among the program's descendants
        (under the sandbox they are bubblewrap's children, not its own)."""
        return [pid for pid, argv0 in self.descendants() if os.path.basename(argv0) == "WebKitWebProcess"]

    def descendants(self):
        """The program's descendants, each as (pid, its argv[0])."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    argv0 = f.read().split(b"\0", 1)[0].decode(errors="replace")
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append((int(entry), argv0))
        found, todo = [], [self.proc.pid]
        while todo:
            for pid, argv0 in children.get(todo.pop(), []):
                todo.append(pid)
                found.append((pid, argv0))
        return found

    def ended_children(self):
        """The program's children that have ended and were not waited for."""
        return ended_children(self.proc.pid)

    def web_process_ended(self):
        """The program's lines that say its web process ended."""
        return [line for line in self.stderr().splitlines() if "the web process ended" in line]

    def criticals(self):
        return [l for l in self.stderr().splitlines() if "CRITICAL" in l and not sandbox_bus_closed(l)]


def colour_mask(raw, width, height, rgb, tolerance=0):
    """An RGB screenshot as one byte a pixel: 1 where every channel is
    within tolerance of rgb, else 0. Worked out a channel at a time (a table
    lookup each, then their AND), which takes milliseconds where a loop over
    the pixels took a second of a loaded machine's CPU: a test waiting for
    a colour looks several times a second."""
    count = min(len(raw) // 3, width * height)
    mask = -1
    for c in range(3):
        table = bytes(abs(v - rgb[c]) <= tolerance for v in range(256))
        mask &= int.from_bytes(raw[c:count * 3:3].translate(table), "big")
    return mask.to_bytes(count, "big")


def ended_children(pid):
    """The children of pid (any of its threads') that have ended and were
    never waited for."""
    ended = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children = f.read().split()
        except OSError:
            continue
        for child in children:
            try:
                with open(f"/proc/{child}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            if stat[stat.rindex(")") + 2] == "Z":
                ended.append(f"{child} ({stat[stat.index('(') + 1:stat.rindex(')')]})")
    return ended



def other_gtk_window(world, title="Otra ventana"):
    """A plain GTK window of another program, in front: a method of the
    worlds whose compositor tells windows apart by process (window_of) and
    that start programs with program_env."""
    code = ("import gi, sys; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
            "w = Gtk.Window(title=sys.argv[1]); w.set_default_size(900, 700); w.connect('destroy', Gtk.main_quit); "
            "w.show_all(); Gtk.main()")
    proc = world._spawn(["/usr/bin/python3", "-c", code, title], env=world.program_env(),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: (world.window_of(proc.pid) or {}).get("focus"), "the other window to show, focused")
    return proc

def sandbox_bus_closed(line):
    """WebKit's sandboxed web process reaches the session bus through
    xdg-dbus-proxy, which ends with the program: a web process still setting
    up its bus proxies when a quick close takes the proxy away reports the
    closed connection as GLib-GIO criticals; one whose program is gone may
    also report a GObject critical on its way out. WebKit's race, not the
    program's: the program's own lines start with "(quinar:". The web
    process's start with "(WebKitWebProcess:" (Debian 12), or, where it
    runs without a program name in its sandbox's process namespace, with
    "(process:" (WebKitGTK 2.52 and GLib 2.84, Debian 13), which no line of
    the program's, whose name GTK sets, ever does."""
    web_process = "(WebKitWebProcess:" in line or "(process:" in line
    return web_process and ("GLib-GIO-CRITICAL" in line and "Error while sending" in line
                            or "GLib-GObject-CRITICAL" in line)


def run_scenarios(scenarios, run_one):
    """Runs each (name, test) with run_one(test), reports each, and ends
    the process with the summary line and status."""
    passed = failed = 0
    for name, test in scenarios:
        started = time.monotonic()
        try:
            run_one(test)
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f}s)", flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported the same way
            failed += 1
            print(f"FAIL {name}: {type(e).__name__}: {e}", flush=True)
            if not isinstance(e, Failure):
                traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed or not passed else 0)


def list_or_parse(parser, names):
    """With --list, prints the scenario names, one a line, and exits: the
    build makes one test entry of each. Otherwise the parsed options."""
    parser.add_argument("--list", action="store_true", help="print the scenario names and exit")
    opts = parser.parse_args()
    if opts.list:
        print("\n".join(names))
        sys.exit(0)
    missing = [a for a in ("binary", "sitio") if not getattr(opts, a)]
    if missing:
        parser.error("--" + " and --".join(missing) + " required")
    return opts


def main(tests, on_request=(), world=None):
    """Runs the named scenarios (all of `tests` when none are given) and
    reports. Scenarios in `on_request` run only when named. A scenario runs
    in `world` (World by default), or in its own `world` attribute's."""
    import argparse

    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--sitio")
    parser.add_argument("only", nargs="*")
    opts = list_or_parse(parser, [name for name, _ in [*tests, *on_request]])
    enter_namespaces()
    selected = opts.only or [name for name, _ in tests]

    def run_one(test):
        with (getattr(test, "world", None) or world or World)(opts.binary, opts.sitio) as w:
            test(w)
            reports = w.sanitizer_reports()
            expect(not reports, "sanitizer reports on standard error:\n" + "\n".join(reports))

    run_scenarios([(n, t) for n, t in [*tests, *on_request] if n in selected], run_one)
