"""A realistic page of the fake site for the benchmarks: a chart library of
about 160 KB served by the site, candles drawn from the site's data, kept
offline by a service worker, and the page's HTML answered after a server's
think time. With live updates, the page asks the site for a new price several
times a second and moves the last candle.

The library comes from the npm registry at a pinned version, fetched into the
build folder by fetch_library(); it is never committed.
"""

import json
import math
import os
import shutil
import subprocess
import tarfile
import tempfile
import time

LIBRARY = "lightweight-charts"
LIBRARY_VERSION = "4.2.3"
LIBRARY_FILE = "package/dist/lightweight-charts.standalone.production.js"
LIBRARY_PATH = "/app/lib/lightweight-charts.js"
THINK_TIME = 0.1  # seconds before the site answers a page
TICKS_PER_SECOND = 4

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
if ("serviceWorker" in navigator) navigator.serviceWorker.register("/app/sw.js", {scope: "/app/"}).catch(() => {});
const chart = LightweightCharts.createChart(document.getElementById("chart"), {
  autoSize: true, layout: {background: {color: "#0d1117"}, textColor: "#c9d1d9"},
  grid: {vertLines: {color: "#21262d"}, horzLines: {color: "#21262d"}},
});
const series = chart.addCandlestickSeries({upColor: "#26a69a", downColor: "#ef5350"});
let last = null;
fetch("/app/api/candles", {cache: "no-store"}).then(r => r.json()).then(candles => {
  series.setData(candles);
  last = candles[candles.length - 1];
  // The title says the chart is drawn: the benchmark waits for it.
  requestAnimationFrame(() => { document.title = "Quinar Sitio"; });
  if (LIVE) setInterval(tick, 1000 / __TICKS__);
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


def candles(_path, _query, count=300):
    """A deterministic walk of daily candles."""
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


def install(site, library, live=False):
    """Makes the world's fake site serve the chart page."""
    site.page = PAGE.replace("__LIVE__", "true" if live else "false").replace("__TICKS__", str(TICKS_PER_SECOND))
    site.page_delay = THINK_TIME
    site.files.update({
        LIBRARY_PATH: ("text/javascript", library),
        "/app/sw.js": ("text/javascript", SERVICE_WORKER.encode()),
        "/app/api/candles": ("application/json", candles),
        "/app/api/tick": ("application/json", tick),
    })
