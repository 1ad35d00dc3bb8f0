"""The Release tree the measures run, and the machine they ran on.

Every measure builds the program and the benchmark programs in
build-bench/ (Release) the same way and heads its results alike.
"""

import os
import platform
import subprocess

from harness import BENCH, ROOT

DEFAULT_SITIO = "https://quinar.tesbra.com/app/"


def build(build_dir, targets):
    """Installs what the benchmarks need and builds `targets` in build_dir."""
    subprocess.run([os.path.join(BENCH, "setup")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j2", "--target", *targets], check=True,
                   stdout=subprocess.DEVNULL)


def sitio_of(build_dir):
    """The site address that build_dir's program was configured with."""
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("SITIO:"):
                return line.split("=", 1)[1].strip()
    return DEFAULT_SITIO


def machine():
    """One line: CPU, cores, memory, distribution, kernel and WebKitGTK."""
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem = int(f.readline().split()[1]) // 1024 // 1024
    webkit = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libwebkit2gtk-4.1-0"], capture_output=True,
                            text=True).stdout
    distro = "Debian " + open("/etc/debian_version").read().strip()
    return f"{cpu}, {os.cpu_count()} cores, {mem} GiB; {distro}, Linux {platform.release()}; WebKitGTK {webkit}"


def library_dir(build_dir):
    """Where the chart page's library is kept once fetched (never committed)."""
    return os.path.join(build_dir, "bench", "npm")
