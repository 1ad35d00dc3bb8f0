#!/usr/bin/env python3
"""Checks of the package's AppArmor profile (packaging/apparmor/).

  check_apparmor.py form    ROOT   Ubuntu's per-application form: the installed
                                   program, user namespaces, unconfined, a local/
                                   include, nothing else
  check_apparmor.py compile ROOT   apparmor_parser compiles it (not loaded into a
                                   kernel); skipped (exit status 77) where
                                   apparmor_parser is missing or older than 4

ROOT is the source tree; the program's name is read from src/config.h.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_packaging import Identity  # noqa: E402
from checks import expect, run_checks  # noqa: E402

SKIPPED = 77


def profile_path(root):
    ident = Identity(root)
    return ident, os.path.join(root, "packaging", "apparmor", ident.package)


def statements(text):
    """The profile's lines less comments and blank lines, spaces squeezed."""
    lines = (re.sub(r"\s+", " ", line.strip()) for line in text.splitlines())
    return [line for line in lines if line and not line.startswith("#")]


def form(root):
    ident, path = profile_path(root)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    name = ident.package
    want = [
        "abi <abi/4.0>,",
        "include <tunables/global>",
        # The installed program only: a build elsewhere has no profile.
        f"profile {name} /usr/bin/{name} flags=(unconfined) {{",
        # What bubblewrap needs where the kernel restricts it (Ubuntu 23.10 on).
        "userns,",
        # The administrator's additions, which the package never overwrites.
        f"include if exists <local/{name}>",
        "}",
    ]
    got = statements(text)
    expect(got == want, f"{path} should be, less comments:\n  " + "\n  ".join(want) + "\nis:\n  " + "\n  ".join(got))


def compile_profile(root):
    _, path = profile_path(root)
    parser = shutil.which("apparmor_parser") or next(
        (p for p in ("/usr/sbin/apparmor_parser", "/sbin/apparmor_parser") if os.access(p, os.X_OK)), None)
    if not parser:
        print("SKIPPED: no apparmor_parser here (the apparmor package); the profile is compiled where it is "
              "AppArmor 4 or later, as on Debian 13")
        sys.exit(SKIPPED)
    r = subprocess.run([parser, "--version"], capture_output=True, text=True, timeout=60)
    m = re.search(r"version (\d+)\.(\d+)\.?(\d*)", r.stdout)
    expect(m, f"{parser} --version says no version: {r.stdout}{r.stderr}")
    if int(m.group(1)) < 4:
        print(f"SKIPPED: apparmor_parser {m.group(0)[8:]} (older than 4, as Debian 12's 3.0) cannot compile the "
              "profile: it knows neither "
              "abi/4.0 nor the userns rule, which the profile needs; it is compiled where AppArmor is 4 or later, "
              "as on Debian 13 (tools/check-release trixie)")
        sys.exit(SKIPPED)
    # Compiled only: --skip-kernel-load works without AppArmor in the kernel.
    r = subprocess.run([parser, "--skip-kernel-load", "--skip-cache", "--stdout", path], capture_output=True,
                       timeout=120)
    errors = [line for line in r.stderr.decode(errors="replace").splitlines()
              if not line.startswith("Cache read/write disabled")]
    expect(r.returncode == 0 and r.stdout, f"{parser} ({m.group(0)}) cannot compile {path} "
                                           f"(exit status {r.returncode}):\n" + "\n".join(errors))
    expect(not errors, f"{parser} warns about {path}:\n" + "\n".join(errors))
    print(f"compiled with apparmor_parser {m.group(0)[8:]}: {len(r.stdout)} bytes of policy")


COMMANDS = {"form": (form, 1), "compile": (compile_profile, 1)}

if __name__ == "__main__":
    run_checks(COMMANDS, __doc__)
