#!/usr/bin/env python3
"""One commit makes one .deb, byte for byte.

  check_reproducible.py reproducible ROOT BUILD_DIR DEB_DIR VERSION

Copies the source tree ROOT (a shallow clone of its repository with the
working tree's changes on top, or a plain copy outside git) to another
folder, builds the program, its web module and its documents there with
BUILD_DIR's settings, later, with another umask and time zone, makes the
.deb with cpack as README says, staged on a tmpfs (another file system
than most builds') where the test may mount one, and compares it with the
one in DEB_DIR, which the build in BUILD_DIR made. Where they differ it says which files
do, with diffoscope's report when diffoscope is installed.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_packaging import Identity, deb_path  # noqa: E402
from checks import expect, run_checks  # noqa: E402

# What the copy is configured with: the first build's own settings.
SETTINGS = ["CMAKE_BUILD_TYPE", "SITIO", "CORREO", "QUINAR_SANITIZE", "CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER",
            "CMAKE_C_FLAGS", "CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS", "CMAKE_SHARED_LINKER_FLAGS",
            "CMAKE_MODULE_LINKER_FLAGS"]
BUILD_SECONDS = 1800


def step(args, what, timeout=600, **kw):
    try:
        r = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)
    except subprocess.TimeoutExpired as e:
        expect(False, f"{what} took more than {timeout} s: {' '.join(args)}\n{e.stdout or ''}{e.stderr or ''}")
    expect(r.returncode == 0, f"{what} failed ({r.returncode}): {' '.join(args)}\n{r.stdout[-4000:]}{r.stderr[-4000:]}")
    return r.stdout


def cache_values(build_dir):
    values = {}
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"([A-Za-z_][A-Za-z0-9_]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m and m.group(1) in SETTINGS:
                values[m.group(1)] = m.group(2)
    return values


def copy_sources(root, into):
    """The working tree as it is, in a folder of another name."""
    inside = (subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
              if shutil.which("git") else None)
    if inside and inside.returncode == 0 and os.path.realpath(inside.stdout.strip()) == os.path.realpath(root):
        # The same last commit (whose time the package takes), then the
        # working tree's changed, new and deleted files.
        step(["git", "clone", "--quiet", "--depth", "1", "--no-checkout", f"file://{os.path.realpath(root)}", into],
             "cloning the sources")
        head = step(["git", "-C", root, "rev-parse", "HEAD"], "reading HEAD").strip()
        step(["git", "-C", into, "fetch", "--quiet", "--depth", "1", "origin", head], "fetching HEAD")
        step(["git", "-C", into, "checkout", "--quiet", head], "checking HEAD out")
        listed = step(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                      "listing the working tree")
        deleted = step(["git", "-C", root, "ls-files", "-z", "--deleted"], "listing deleted files")
        for rel in filter(None, deleted.split("\0")):
            if os.path.lexists(os.path.join(into, rel)):
                os.remove(os.path.join(into, rel))
        files = [rel for rel in listed.split("\0") if rel and os.path.lexists(os.path.join(root, rel))]
    else:
        files = []
        for dirpath, dirnames, names in os.walk(root):
            dirnames[:] = [d for d in dirnames if not d.startswith("build") and d != "__pycache__"]
            files += [os.path.relpath(os.path.join(dirpath, n), root) for n in names]
    for rel in files:
        target = os.path.join(into, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(target):
            os.remove(target)
        shutil.copy2(os.path.join(root, rel), target, follow_symlinks=False)


def namespace_prefix():
    """A command prefix that runs in a mount namespace of its own: as root,
    or as an unprivileged user in a user namespace; None where neither is
    allowed."""
    prefixes = [["unshare", "--map-root-user", "--mount"]]
    if os.geteuid() == 0:
        prefixes.insert(0, ["unshare", "--mount", "--propagation", "private"])
    for prefix in prefixes:
        try:
            if subprocess.run(prefix + ["true"], capture_output=True, timeout=60).returncode == 0:
                return prefix
        except (OSError, subprocess.TimeoutExpired):
            pass
    return None


def cpack_on_tmpfs(config, staging, packages, env):
    """cpack with its staging folder (where it lays out what the package
    installs, and from which it works out Installed-Size) on a tmpfs, whose
    folders have other sizes than those of the file system of the first
    build; the .deb is then copied to packages. Says where it staged."""
    os.makedirs(staging)
    prefix = namespace_prefix()
    if prefix is None:
        step(["cpack", "--config", config, "-G", "DEB", "-B", staging], "cpack in the copy", env=env)
        for name in os.listdir(staging):
            if name.endswith(".deb"):
                shutil.copy(os.path.join(staging, name), packages)
        return "the temporary folder's file system (no mount namespace for a tmpfs)"
    script = ('mount -t tmpfs -o size=256m quinar-staging "$1" && cpack --config "$2" -G DEB -B "$1" && '
              'cp "$1"/*.deb "$3"/')
    step(prefix + ["sh", "-c", script, "sh", staging, config, packages], "cpack in the copy, on a tmpfs", env=env)
    return "a tmpfs"


def differences(first, second):
    """Which packaged files differ (from the md5sums of each control archive), and diffoscope's report."""
    def md5sums(deb):
        out = subprocess.run(f"dpkg-deb --info '{deb}' md5sums", shell=True, capture_output=True, text=True).stdout
        return dict(reversed(line.split(None, 1)) for line in out.splitlines() if line.strip())

    a, b = md5sums(first), md5sums(second)
    report = [f"files that differ: {sorted(n for n in a.keys() | b.keys() if a.get(n) != b.get(n)) or 'none'}"]
    for member in ("control", "md5sums"):
        ca = subprocess.run(["dpkg-deb", "--info", first, member], capture_output=True, text=True).stdout
        cb = subprocess.run(["dpkg-deb", "--info", second, member], capture_output=True, text=True).stdout
        if ca != cb:
            report.append(f"the control archive's {member} differs")
    if shutil.which("diffoscope"):
        try:
            r = subprocess.run(["diffoscope", "--text", "-", "--max-report-size", "200000", first, second],
                               capture_output=True, text=True, timeout=900)
            report.append("diffoscope:\n" + r.stdout[:20000])
        except subprocess.TimeoutExpired:
            report.append("diffoscope took more than 900 s")
    else:
        report.append("(install diffoscope for a report of the differences)")
    return "\n".join(report)


def reproducible(root, build_dir, deb_dir, version):
    ident = Identity(root)
    first, _ = deb_path(ident, deb_dir, version)
    settings = cache_values(build_dir)
    expect("CMAKE_BUILD_TYPE" in settings, f"{build_dir}/CMakeCache.txt has no CMAKE_BUILD_TYPE")
    with tempfile.TemporaryDirectory(prefix="quinar-reproduced-") as tmp:
        source = os.path.join(tmp, "another-source-folder")
        build = os.path.join(tmp, "another build folder")
        copy_sources(root, source)
        # Another umask, time zone and language: none of them may show in the package.
        env = dict(os.environ, TZ="Pacific/Kiritimati", LC_ALL="C", LANG="C")
        old_umask = os.umask(0o002)
        try:
            step(["cmake", "-S", source, "-B", build, "-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON"]
                 + [f"-D{name}={value}" for name, value in settings.items()], "configuring the copy", env=env)
            # The program (which builds its web module) and the documents:
            # all that the package holds.
            step(["cmake", "--build", build, "-j2", "--target", ident.package, "quinar_docs"],
                 "building the copy", timeout=BUILD_SECONDS, env=env)
            packages = os.path.join(tmp, "packages")
            os.makedirs(packages)
            staged_on = cpack_on_tmpfs(os.path.join(build, "CPackConfig.cmake"), os.path.join(tmp, "staging"),
                                       packages, env)
        finally:
            os.umask(old_umask)
        second, _ = deb_path(ident, packages, version)
        r = subprocess.run(["cmp", first, second], capture_output=True, text=True)
        expect(r.returncode == 0,
               f"two builds of the same sources make different packages:\n{r.stdout}{r.stderr}"
               f"{differences(first, second)}")
        print(f"{os.path.basename(first)}: the same bytes from {source}, staged on {staged_on}")


if __name__ == "__main__":
    run_checks({"reproducible": (reproducible, 4)}, __doc__)
