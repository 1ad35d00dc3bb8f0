#!/usr/bin/env python3
"""Checks of what installs Quinar on a Linux desktop.

  check_packaging.py desktop  ROOT FILE          the desktop entry
  check_packaging.py metainfo ROOT FILE VERSION  the AppStream metainfo
  check_packaging.py install  ROOT BUILD_DIR     `cmake --install` into a temporary prefix
  check_packaging.py deb      ROOT DEB_DIR VERSION  the .deb: fields, contents, dependencies

ROOT is the source tree; the program's identity is read from src/config.h.
"""

import configparser
import os
import re
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402
from checks import expect, run_checks  # noqa: E402


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=300, **kw)


class Identity:
    """The program's identity as compiled in (src/config.h)."""

    def __init__(self, root):
        with open(os.path.join(root, "src", "config.h"), encoding="utf-8") as f:
            text = f.read()

        def field(name):
            m = re.search(name + r'\(\) const \{\s*return "([^"]+)";', text)
            expect(m, f"src/config.h has no {name}()")
            return m.group(1)

        self.id = field("identifier")
        self.name = field("product_name")
        self.package = field("package_name")
        self.authors = field("authors")
        self.description = field("description")
        # The web module the program loads from ../lib/<package>/, when it has one.
        self.web_module = None
        module_header = os.path.join(root, "src", "web_module.h")
        if os.path.exists(module_header):
            with open(module_header, encoding="utf-8") as f:
                m = re.search(r'kWebModuleName\[\] = "([^"]+)";', f.read())
            expect(m, "src/web_module.h names no kWebModuleName")
            self.web_module = m.group(1)


def expected_files(ident, prefix):
    """Installed path (relative to the prefix) -> what it is."""
    share = f"{prefix}share"
    files = {
        f"{prefix}bin/{ident.package}": "program",
        f"{share}/applications/{ident.id}.desktop": "desktop",
        f"{share}/metainfo/{ident.id}.metainfo.xml": "metainfo",
        f"{share}/icons/hicolor/scalable/apps/{ident.id}.svg": "svg",
    }
    if ident.web_module:
        files[f"{prefix}lib/{ident.package}/{ident.web_module}"] = "module"
    for size in (32, 128, 256, 512):
        files[f"{share}/icons/hicolor/{size}x{size}/apps/{ident.id}.png"] = size
    return files


# ------------------------------------------------------------ desktop entry


def read_desktop(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",), strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    expect(parser.has_section("Desktop Entry"), f"{path} has no [Desktop Entry] group")
    return dict(parser["Desktop Entry"])


def desktop(root, path):
    ident = Identity(root)
    r = run("desktop-file-validate", path)
    expect(r.returncode == 0 and not r.stdout.strip(), f"desktop-file-validate rejects {path}:\n{r.stdout}{r.stderr}")
    expect(os.path.basename(path) == f"{ident.id}.desktop", f"the entry should be named {ident.id}.desktop")
    entry = read_desktop(path)
    cases = [
        ("Type", lambda v: v == "Application"),
        ("Name", lambda v: v == ident.name),
        ("Comment", lambda v: v == ident.description),
        ("Comment[en]", lambda v: bool(v) and v != ident.description),
        ("Icon", lambda v: v == ident.id),
        ("Exec", lambda v: v.split()[0] == ident.package),
        ("Terminal", lambda v: v == "false"),
        ("StartupWMClass", lambda v: v == ident.id),
        ("Categories", lambda v: {"Office", "Finance"} <= set(filter(None, v.split(";")))),
    ]
    for key, ok in cases:
        expect(key in entry, f"the desktop entry has no {key}")
        expect(ok(entry[key]), f"the desktop entry's {key}={entry[key]!r} is wrong")


# ------------------------------------------------------------ AppStream

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def untranslated(parent, tag):
    found = [e for e in parent.findall(tag) if e.get(XML_LANG) is None]
    expect(len(found) == 1, f"the metainfo should have one untranslated <{tag}>, has {len(found)}")
    return found[0]


def metainfo(root, path, version):
    ident = Identity(root)
    r = run("appstreamcli", "validate", "--no-net", "--pedantic", path)
    expect(r.returncode == 0, f"appstreamcli validate rejects {path}:\n{r.stdout}{r.stderr}")
    expect(os.path.basename(path) == f"{ident.id}.metainfo.xml", f"the file should be named {ident.id}.metainfo.xml")
    c = ET.parse(path).getroot()
    expect(c.tag == "component" and c.get("type") == "desktop-application",
           f"the root should be a desktop-application component, is {c.tag} {c.attrib}")
    description = c.find("description")
    expect(description is not None, "the metainfo has no <description>")
    releases = c.findall("releases/release")
    expect(releases, "the metainfo lists no release")
    cases = [
        ("id", untranslated(c, "id").text, ident.id),
        ("name", untranslated(c, "name").text, ident.name),
        ("summary", untranslated(c, "summary").text, ident.description.rstrip(".")),
        ("description", [p.text for p in description.findall("p") if p.get(XML_LANG) is None][:1],
         [ident.description]),
        ("developer_name", untranslated(c, "developer_name").text, ident.authors),
        ("metadata_license", c.findtext("metadata_license"), "CC0-1.0"),
        ("launchable", [(e.get("type"), e.text) for e in c.findall("launchable")],
         [("desktop-id", f"{ident.id}.desktop")]),
        ("provided binary", c.findtext("provides/binary"), ident.package),
        ("newest release", releases[0].get("version"), version),
    ]
    for what, got, want in cases:
        expect(got == want, f"the metainfo's {what} should be {want!r}, is {got!r}")
    expect(c.findtext("project_license"), "the metainfo has no project_license")
    expect(re.fullmatch(r"\d{4}-\d{2}-\d{2}", releases[0].get("date") or ""),
           f"release {version} needs a date (YYYY-MM-DD), has {releases[0].get('date')!r}")
    expect(c.find("content_rating") is not None, "the metainfo has no content_rating")


# ------------------------------------------------------------ installed tree


def check_tree(root, ident, base, prefix, what):
    """The files installed under base/prefix against expected_files()."""
    files = expected_files(ident, prefix)
    for rel, kind in files.items():
        path = os.path.join(base, rel)
        expect(os.path.isfile(path), f"{what} lacks {rel}")
        mode = stat.S_IMODE(os.stat(path).st_mode)
        if kind in ("program", "module"):
            if kind == "program":
                expect(mode & 0o111 == 0o111, f"{rel} should be executable by all, mode {oct(mode)}")
            expect(mode & 0o444 == 0o444 and not mode & 0o022, f"{rel} should be readable by all, mode {oct(mode)}")
            with open(path, "rb") as f:
                elf = f.read(18)
            # e_type: 2 is an executable, 3 a shared object (or PIE program).
            expect(elf[:4] == b"\x7fELF", f"{rel} is not an ELF file")
            expect(kind == "program" or elf[16] == 3, f"{rel} is not a shared object")
            continue
        expect(mode & 0o444 == 0o444 and not mode & 0o022, f"{rel} should be readable by all, mode {oct(mode)}")
        with open(path, "rb") as f:
            data = f.read()
        if isinstance(kind, int):
            w, h, depth, colour, _ = pngfile.header(data)
            expect((w, h) == (kind, kind), f"{rel} is {w}x{h}, its folder says {kind}x{kind}")
            expect(colour == "RGBA", f"{rel} should be RGBA, is {colour}")
        else:
            source = {"desktop": f"packaging/{ident.id}.desktop",
                      "metainfo": f"packaging/{ident.id}.metainfo.xml",
                      "svg": f"icons/{ident.id}.svg"}[kind]
            with open(os.path.join(root, source), "rb") as f:
                expect(data == f.read(), f"{rel} is not a copy of {source}")
    under_share = set()
    for folder in ("applications", "metainfo", "icons"):
        for dirpath, _, names in os.walk(os.path.join(base, prefix, "share", folder)):
            under_share |= {os.path.relpath(os.path.join(dirpath, n), base) for n in names}
    extra = under_share - set(files)
    expect(not extra, f"{what} holds unexpected files: {sorted(extra)}")
    return files


def install(root, build_dir):
    ident = Identity(root)
    with tempfile.TemporaryDirectory(prefix="quinar-prefix-") as prefix:
        r = run("cmake", "--install", build_dir, "--prefix", prefix)
        expect(r.returncode == 0, f"cmake --install failed:\n{r.stdout}{r.stderr}")
        files = check_tree(root, ident, prefix, "", "the installed prefix")
        installed_entry = os.path.join(prefix, f"share/applications/{ident.id}.desktop")
        r = run("desktop-file-validate", installed_entry)
        expect(r.returncode == 0, f"the installed desktop entry does not validate:\n{r.stdout}")
        # The entry's Exec and Icon resolve inside the prefix, as a launcher would look them up.
        entry = read_desktop(installed_entry)
        exe = os.path.join(prefix, "bin", entry["Exec"].split()[0])
        expect(os.access(exe, os.X_OK), f"Exec={entry['Exec']} is not installed in bin/")
        icons = [rel for rel in files if rel.startswith("share/icons/hicolor/")
                 and os.path.splitext(os.path.basename(rel))[0] == entry["Icon"]]
        expect(len(icons) == 5, f"Icon={entry['Icon']} should be in 5 hicolor folders, is in {icons}")


# ------------------------------------------------------------ the .deb


def linked_packages(tree, prefixes):
    """The package that holds each linked library whose name starts with one of prefixes."""
    found = {}
    for dirpath, _, names in os.walk(tree):
        for n in names:
            binary = os.path.join(dirpath, n)
            if not (os.access(binary, os.X_OK) or n.endswith(".so")) or os.path.islink(binary):
                continue
            r = run("ldd", binary)
            for m in re.finditer(r"^\s*(\S+) => (/\S+)", r.stdout, re.M):
                soname, lib = m.groups()
                if not soname.startswith(prefixes) or soname in found:
                    continue
                # dpkg knows a merged /usr's files by one of the two paths.
                for candidate in (lib, lib[4:] if lib.startswith("/usr/") else "/usr" + lib):
                    owner = run("dpkg", "-S", candidate)
                    if owner.returncode == 0:
                        found[soname] = owner.stdout.split(":")[0].strip()
                        break
    return found


def deb(root, deb_dir, version):
    ident = Identity(root)
    arch = run("dpkg", "--print-architecture").stdout.strip()
    name = f"{ident.package}_{version}_{arch}.deb"
    path = os.path.join(deb_dir, name)
    found = sorted(f for f in os.listdir(deb_dir) if f.endswith(".deb")) if os.path.isdir(deb_dir) else []
    expect(os.path.isfile(path), f"no {name} in {deb_dir} (found {found})")

    def control(field):
        return run("dpkg-deb", "-f", path, field).stdout.strip()

    depends = [d.strip().split()[0] for d in control("Depends").replace("|", ",").split(",") if d.strip()]
    cases = [
        ("Package", control("Package") == ident.package),
        ("Version", control("Version") == version),
        ("Architecture", control("Architecture") == arch),
        ("Maintainer", control("Maintainer") == ident.authors),
        ("Section", bool(control("Section"))),
        ("Description", control("Description").splitlines()[0] == ident.description.rstrip(".")),
        # The web process sandbox's helpers, named even where WebKit's own
        # package happens to pull them in.
        ("Depends", {"bubblewrap", "xdg-dbus-proxy"} <= set(depends)),
    ]
    for field, ok in cases:
        expect(ok, f"the package's {field} is wrong: {control(field)!r}")

    with tempfile.TemporaryDirectory(prefix="quinar-deb-") as unpacked:
        r = run("dpkg-deb", "-x", path, unpacked)
        expect(r.returncode == 0, f"dpkg-deb -x failed:\n{r.stderr}")
        # The libraries' packages are this release's own (libgtk-3-0 on
        # Debian 12, libgtk-3-0t64 on 13): whichever package holds the file
        # the packaged program and module link here.
        owners = linked_packages(unpacked, ("libc.so.", "libgtk-3.so.", "libwebkit2gtk-4.1.so.", "libicuuc.so."))
        expect(len(owners) == 4, f"the packaged program does not link libc, GTK 3, WebKitGTK 4.1 and ICU: {owners}")
        missing = {lib: pkg for lib, pkg in owners.items() if pkg not in depends}
        expect(not missing, f"the package's Depends lacks the packages of the libraries it links {missing}: "
                            f"{control('Depends')!r}")
        files = check_tree(root, ident, unpacked, "usr/", "the package")
        listed = set()
        for dirpath, _, names in os.walk(unpacked):
            listed |= {os.path.relpath(os.path.join(dirpath, n), unpacked) for n in names}
        expect(listed == set(files), f"the package holds {sorted(listed - set(files))} beyond, "
                                     f"lacks {sorted(set(files) - listed)}")

    # Every dependency resolves on this system (nothing is installed).
    r = run("apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1", os.path.abspath(path),
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C"))
    expect(r.returncode == 0, f"apt-get cannot install {name}:\n{r.stdout}{r.stderr}")


COMMANDS = {"desktop": (desktop, 2), "metainfo": (metainfo, 3), "install": (install, 2), "deb": (deb, 3)}


if __name__ == "__main__":
    run_checks(COMMANDS, __doc__)
