"""A realistic page of the fake site for the benchmarks: a chart library of
about 160 KB served by the site, candles drawn from the site's data, kept
offline by a service worker, and the page's HTML answered after a server's
think time. With live updates, the page asks the site for a new price several
times a second and moves the last candle. With a live feed (Feed, for
bench/live), a stream of the feed's server pushes a price every 100 ms and a
new candle every 5 s, and the page counts the ticks it received and drew,
and tells the feed's server when it is told it is hidden or visible and when
it draws again once back on screen.

The library comes from the npm registry at a pinned version, fetched into the
build folder by fetch_library(); it is never committed.
"""

import json
import math
import os
import shutil
import ssl
import subprocess
import tarfile
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LIBRARY = "lightweight-charts"
LIBRARY_VERSION = "4.2.3"
LIBRARY_FILE = "package/dist/lightweight-charts.standalone.production.js"
LIBRARY_PATH = "/app/lib/lightweight-charts.js"
THINK_TIME = 0.1  # seconds before the site answers a page
TICKS_PER_SECOND = 4
# The live feed: a price every FEED_INTERVAL seconds, a new candle every
# TICKS_PER_CANDLE prices, on a chart of FEED_CANDLES candles.
FEED_INTERVAL = 0.1
TICKS_PER_CANDLE = 50
FEED_CANDLES = 500
FEED_PORT = 8443
# The WebGL probe's canvas: its colour and where it is on the page (64x64).
WEBGL_COLOUR = (0, 255, 128)
WEBGL_AT = (300, 8)

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>cargando</title>
<style>
html, body { margin: 0; background: #0d1117; height: 100%; }
#box { position: fixed; left: 0; top: 0; width: 200px; height: 80px; background: #ff00ff; z-index: 2; }
#chart { position: absolute; left: 0; top: 0; right: 0; bottom: 0; }
</style>
<script src="/app/lib/lightweight-charts.js"></script>
</head><body><div id="box"></div><div id="chart"></div>
<script>
const LIVE = __LIVE__;
const FEED = __FEED__;
// Which program shows the page, when two follow the same feed: the
// address's fragment ("#floor"), else the name the feed gave it (kept in the
// site's storage: two builds of Quinar load the same address), else
// "quinar". Each load of the page has an instance of its own; the first
// load's time stays in the site's storage.
const WHO = location.hash.slice(1) || localStorage.getItem("who") || "quinar";
const INSTANCE = Math.random().toString(36).slice(2);
if (!localStorage.getItem("born")) localStorage.setItem("born", String(Date.now()));
if ("serviceWorker" in navigator) navigator.serviceWorker.register("/app/sw.js", {scope: "/app/"}).catch(() => {});
const chart = LightweightCharts.createChart(document.getElementById("chart"), {
  autoSize: true, layout: {background: {color: "#0d1117"}, textColor: "#c9d1d9"},
  grid: {vertLines: {color: "#21262d"}, horzLines: {color: "#21262d"}},
});
const series = chart.addCandlestickSeries({upColor: "#26a69a", downColor: "#ef5350"});
let last = null;
fetch("/app/api/candles?count=__CANDLES__", {cache: "no-store"}).then(r => r.json()).then(candles => {
  series.setData(candles);
  last = candles[candles.length - 1];
  // The title says the chart is drawn: the benchmark waits for it.
  requestAnimationFrame(() => { document.title = "Quinar Sitio"; });
  if (LIVE) setInterval(tick, 1000 / __TICKS__);
  if (FEED) follow(candles);
}).catch(() => { document.title = "Quinar Sitio"; });
let ticks = 0;
function tick() {
  fetch("/app/api/tick", {cache: "no-store"}).then(r => r.json()).then(p => {
    ticks++;
    last = {time: last.time, open: last.open, high: Math.max(last.high, p.price),
            low: Math.min(last.low, p.price), close: p.price};
    series.update(last);
    document.body.dataset.ticks = ticks;
  }).catch(() => {});
}

// The live feed. Each tick moves the last candle (or opens a new one) and
// asks for one animation frame; the frame's callback counts the tick as
// drawn, and as late when the next tick had already come. The feed's
// commands ride on its ticks: a report of the counts, the chart put back
// to its first data for a screenshot and then given its live data again,
// a WebGL probe.
const live = {received: 0, drawn: 0, late: 0};
let frozen = false;
function report(kind, extra) {
  return fetch("/app/report", {method: "POST", body: JSON.stringify({
    kind, ...live, hidden: document.hidden, who: WHO, instance: INSTANCE, born: localStorage.getItem("born"),
    title: document.title, width: innerWidth, ...extra})}).catch(() => {});
}
// The WebGL probe: a small WebGL canvas on the page, cleared to a colour
// the page has nowhere else, for the screenshot to find (WEBGL_COLOUR and
// WEBGL_AT below say the same).
function webgl() {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 64;
  canvas.style.cssText = "position: fixed; left: 300px; top: 8px; width: 64px; height: 64px; z-index: 3";
  const gl = canvas.getContext("webgl");
  if (!gl) return {webgl: false};
  gl.clearColor(0, 1, 0.5, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  document.body.appendChild(canvas);
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  return {webgl: true, renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER)};
}
// What the page sees of its own visibility, told to the feed's server,
// which notes when each report arrives: when it is told it is hidden or
// visible, and its first animation frame once visible again.
let lastFrame = null;
function sighting(kind, extra) {
  fetch(FEED.replace(/\/feed$/, "/seen"), {method: "POST", mode: "no-cors", body: JSON.stringify({
    kind, state: document.visibilityState, who: WHO, ...extra})}).catch(() => {});
}
if (FEED) document.addEventListener("visibilitychange", () => {
  sighting("visibility");
  if (!document.hidden) requestAnimationFrame(() => sighting("shown"));
});
function follow(first) {
  const copy = (rows) => rows.map(b => ({...b}));
  const bars = copy(first);
  const source = new EventSource(FEED + "?who=" + encodeURIComponent(WHO));
  source.onmessage = (e) => {
    const t = JSON.parse(e.data);
    if (t.price !== undefined) {
      live.received++;
      const seen = live.received;
      let bar = bars[bars.length - 1];
      if (t.time > bar.time) {
        bar = {time: t.time, open: bar.close, high: Math.max(bar.close, t.price),
               low: Math.min(bar.close, t.price), close: t.price};
        bars.push(bar);
      } else {
        bar.high = Math.max(bar.high, t.price);
        bar.low = Math.min(bar.low, t.price);
        bar.close = t.price;
      }
      if (!frozen) series.update({...bar});
      requestAnimationFrame(() => {
        live.drawn++;
        if (live.received > seen) live.late++;
        // The first frame after more than a second without one: drawing
        // again (back on screen, whether or not the page was told hidden).
        const now = performance.now();
        if (lastFrame !== null && now - lastFrame > 1000) sighting("resumed", {gap: Math.round(now - lastFrame)});
        lastFrame = now;
      });
    }
    if (t.name) {
      // Named before its measure starts: the page loads again as that name
      // (its own too, so that every build of Quinar has loaded it twice).
      localStorage.setItem("who", t.name);
      location.reload();
    }
    if (t.report) report("live", {tag: t.report});
    if (t.webgl) {
      const probe = webgl();
      // Two frames: the canvas is on the screen.
      requestAnimationFrame(() => requestAnimationFrame(() => report("webgl", {tag: t.webgl, ...probe})));
    }
    if (t.freeze) {
      frozen = true;
      series.setData(copy(first));
      chart.timeScale().resetTimeScale();
      chart.priceScale("right").applyOptions({autoScale: true});
      // Two frames: the chart has drawn what it was given.
      requestAnimationFrame(() => requestAnimationFrame(() => report("frozen", {tag: t.freeze})));
    }
    if (t.download) {
      // As chart libraries export: a link made for the purpose, clicked by script.
      const url = URL.createObjectURL(new Blob([`time,close\n${t.time},${t.price}\n`], {type: "text/csv"}));
      const a = document.createElement("a");
      a.href = url;
      a.download = t.download;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    }
    if (t.thaw) {
      frozen = false;
      series.setData(copy(bars));
      chart.timeScale().resetTimeScale();
    }
  };
  source.onopen = () => report("feed", {});
}
</script>
</body></html>
"""

# The page and the library from the cache when the site cannot be reached;
# the page from the network first, so a new version shows when it can.
SERVICE_WORKER = """
const CACHE = "quinar-chart-v1";
self.addEventListener("install", e => {
  e.waitUntil(caches.open(CACHE).then(c => c.addAll(["/app/", "/app/lib/lightweight-charts.js"])));
  self.skipWaiting();
});
self.addEventListener("activate", e => e.waitUntil(self.clients.claim()));
self.addEventListener("fetch", e => {
  const url = new URL(e.request.url);
  if (url.pathname === "/app/lib/lightweight-charts.js") {
    e.respondWith(caches.match(e.request).then(r => r || fetch(e.request)));
  } else if (e.request.mode === "navigate") {
    e.respondWith(fetch(e.request).then(r => {
      const copy = r.clone();
      caches.open(CACHE).then(c => c.put("/app/", copy));
      return r;
    }).catch(() => caches.match("/app/")));
  }
});
"""


def fetch_library(cache_dir):
    """The library's bytes, fetched once from the npm registry into cache_dir."""
    target = os.path.join(cache_dir, f"{LIBRARY}-{LIBRARY_VERSION}.js")
    if not os.path.exists(target):
        os.makedirs(cache_dir, exist_ok=True)
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run(["npm", "pack", "--silent", f"{LIBRARY}@{LIBRARY_VERSION}"], cwd=tmp, check=True,
                           stdout=subprocess.DEVNULL, timeout=300)
            tgz = os.path.join(tmp, f"{LIBRARY}-{LIBRARY_VERSION}.tgz")
            with tarfile.open(tgz) as archive, archive.extractfile(LIBRARY_FILE) as source, \
                    open(target + ".part", "wb") as out:
                shutil.copyfileobj(source, out)
        os.replace(target + ".part", target)
    with open(target, "rb") as f:
        return f.read()


def candles(_path, query, count=300):
    """A deterministic walk of daily candles; `count=N` in the query asks for N."""
    for part in query.split("&"):
        if part.startswith("count=") and part[6:].isdigit():
            count = min(int(part[6:]), 5000)
    start = 1_600_000_000 - 1_600_000_000 % 86400
    price, rows = 100.0, []
    for i in range(count):
        step = math.sin(i * 0.37) * 2 + math.cos(i * 0.11) * 1.5
        open_, close = price, price + step
        rows.append({"time": start + i * 86400, "open": round(open_, 2), "high": round(max(open_, close) + 1, 2),
                     "low": round(min(open_, close) - 1, 2), "close": round(close, 2)})
        price = close
    return json.dumps(rows).encode()


def tick(_path, _query):
    return json.dumps({"price": round(100 + 5 * math.sin(time.monotonic()), 2)}).encode()


def install(site, library, live=False, feed=None, count=300):
    """Makes the world's fake site serve the chart page of `count` candles:
    with live=True the page asks the site for prices; with a feed (a Feed's
    url) it follows the feed's stream."""
    site.page = (PAGE.replace("__LIVE__", "true" if live else "false").replace("__TICKS__", str(TICKS_PER_SECOND))
                 .replace("__FEED__", json.dumps(feed)).replace("__CANDLES__", str(count)))
    site.page_delay = THINK_TIME
    site.files.update({
        LIBRARY_PATH: ("text/javascript", library),
        "/app/sw.js": ("text/javascript", SERVICE_WORKER.encode()),
        "/app/api/candles": ("application/json", candles),
        "/app/api/tick": ("application/json", tick),
    })


class Feed:
    """The live feed: an https server beside the site (same host, its own
    port, the site's certificate) whose /feed is a stream of server-sent
    events, one price every FEED_INTERVAL seconds on a steady clock, a new
    candle every TICKS_PER_CANDLE prices. The prices follow the tick's number
    alone. Commands for the page (send()) ride on the next tick.

    Each stream counts its ticks from its own start, unless shared_clock:
    then every stream sends the feed's current tick, counted from the feed's
    start, and a stream that fell behind (its page or the feed stopped for a
    while) skips to the current tick rather than sending the missed ones, as
    a market's feed does after an outage. pause() holds every stream until
    resume(), as a server that is stopped.

    A page says which program shows it (`?who=` on the stream's address);
    `sent` counts the ticks written to every stream so far, `sent_by[who]`
    to that program's."""

    def __init__(self, host, certfile, keyfile, origin, last_time, port=FEED_PORT, shared_clock=False):
        self.host, self.port, self.origin = host, port, origin
        self.certfile, self.keyfile = certfile, keyfile
        self.last_time = last_time  # the time of the first data's last candle
        self.shared_clock = shared_clock
        self.epoch = time.monotonic()
        self.sent = 0
        self.sent_by = {}
        self.sent_at = {}  # a report's tag -> sent_by[who] when its question was sent
        self.streams = 0  # streams open now
        self.lock = threading.Lock()
        self.commands = []  # (who or None for the first stream to take it, command)
        # The page's reports of what it sees (POST /seen): (time.monotonic()
        # on arrival, the report), in the order they came.
        self.sightings = []
        self.server = None
        self.running = threading.Event()
        self.running.set()

    @property
    def url(self):
        return f"https://{self.host}:{self.port}/feed"

    def send(self, who=None, **command):
        """Puts a command (report="tag", freeze="tag", thaw=1, webgl="tag",
        download="name", name="who": the page takes that name and loads
        again) on the next tick of `who`'s stream, or of the first stream to
        send one when who is None."""
        with self.lock:
            self.commands.append((who, command))

    def pause(self):
        self.running.clear()

    def resume(self):
        self.running.set()

    def sightings_of(self, kind, since=0.0):
        """The page's reports of one kind that arrived after `since`
        (time.monotonic()), as (arrival, report)."""
        with self.lock:
            return [(at, r) for at, r in self.sightings if r.get("kind") == kind and at > since]

    def tick(self, n):
        """The n-th tick (from 0) of a stream."""
        candle = n // TICKS_PER_CANDLE
        price = 100 + 6 * math.sin(n * 0.05) + 2 * math.sin(n * 0.31) + 0.4 * candle
        return {"n": n, "time": self.last_time + candle * 86400, "price": round(price, 2)}

    def start(self):
        feed = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                at = time.monotonic()
                if self.path == "/seen":
                    try:
                        report = json.loads(body)
                    except ValueError:
                        report = None
                    if isinstance(report, dict):
                        with feed.lock:
                            feed.sightings.append((at, report))
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", feed.origin)
                self.end_headers()

            def do_GET(self):
                path, _, query = self.path.partition("?")
                if path != "/feed":
                    self.send_error(404)
                    return
                who = urllib.parse.parse_qs(query).get("who", ["quinar"])[0]
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Access-Control-Allow-Origin", feed.origin)
                self.end_headers()
                with feed.lock:
                    feed.streams += 1
                try:
                    feed._stream(self.wfile, who, self.server)
                except (OSError, ssl.SSLError):
                    pass  # the page went away
                finally:
                    with feed.lock:
                        feed.streams -= 1

        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(self.certfile, self.keyfile)
        ThreadingHTTPServer.allow_reuse_address = True
        self.server = ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self.server.socket = ctx.wrap_socket(self.server.socket, server_side=True)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def _now_tick(self):
        return int((time.monotonic() - self.epoch) / FEED_INTERVAL)

    def _stream(self, out, who, server):
        """Writes ticks until the server that took the stream stops."""
        started = time.monotonic()
        n = self._now_tick() if self.shared_clock else 0
        while self.server is server:
            if not self.running.is_set():
                self.running.wait()
                continue
            with self.lock:
                if self.shared_clock:
                    n = max(n, self._now_tick())
                message = dict(self.tick(n))
                # One command of each kind a tick: two reports asked at once
                # would share one message and lose a tag.
                for entry in [c for c in self.commands if c[0] in (None, who)]:
                    if not message.keys() & entry[1].keys():
                        message.update(entry[1])
                        self.commands.remove(entry)
                self.sent += 1
                self.sent_by[who] = self.sent_by.get(who, 0) + 1
                if "report" in message:
                    # The ticks sent to this program up to the one that asks
                    # for the report: what its count of ticks received is
                    # measured against, however late the report comes.
                    self.sent_at[message["report"]] = self.sent_by[who]
            out.write(f"data: {json.dumps(message)}\n\n".encode())
            out.flush()
            n += 1
            # On a steady clock: a late tick is not followed by a late series.
            due = (self.epoch if self.shared_clock else started) + n * FEED_INTERVAL
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)

    def stop(self):
        """Stops the server: its streams end, cut, and new ones are refused."""
        if self.server:
            server, self.server = self.server, None
            server.shutdown()
            server.server_close()


def install_feed(site, library, shared_clock=False):
    """The chart page of FEED_CANDLES candles following a live feed; starts the
    feed and returns it (stop it with its stop())."""
    last = json.loads(candles("", f"count={FEED_CANDLES}"))[-1]["time"]
    feed = Feed(site.host, site.certfile, site.keyfile, f"https://{site.host}", last, shared_clock=shared_clock)
    feed.start()
    install(site, library, feed=feed.url, count=FEED_CANDLES)
    return feed
