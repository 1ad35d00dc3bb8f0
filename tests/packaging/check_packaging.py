#!/usr/bin/env python3
"""Checks of what installs Quinar on a Linux desktop.

  check_packaging.py desktop  ROOT FILE          the desktop entry
  check_packaging.py metainfo ROOT FILE VERSION  the AppStream metainfo
  check_packaging.py install  ROOT BUILD_DIR VERSION ADDRESS  `cmake --install` into a temporary prefix
  check_packaging.py deb      ROOT DEB_DIR VERSION ADDRESS    the .deb: fields, contents, documents,
                                                              dependencies
  check_packaging.py lintian  ROOT DEB_DIR VERSION  Debian's lintian finds no error or warning

ROOT is the source tree; the program's identity is read from src/config.h.
ADDRESS is the authors' e-mail address that the build was given (CORREO, or
its default): the package's maintainer is "<authors> <ADDRESS>".
"""

import configparser
import email.utils
import fnmatch
import glob
import gzip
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
        # The web module, and the folder of the prefix the program loads it
        # from, when it has one.
        self.web_module = None
        self.web_module_dir = None
        module_header = os.path.join(root, "src", "web_module.h")
        if os.path.exists(module_header):
            with open(module_header, encoding="utf-8") as f:
                header = f.read()
            m = re.search(r'kWebModuleName\[\] = "([^"]+)";', header)
            expect(m, "src/web_module.h names no kWebModuleName")
            self.web_module = m.group(1)
            m = re.search(r'kWebModuleInstallDir\[\] = "([^"]+)";', header)
            expect(m, "src/web_module.h names no kWebModuleInstallDir")
            self.web_module_dir = m.group(1)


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
        files[f"{prefix}{ident.web_module_dir}/{ident.web_module}"] = "module"
    for size in (32, 128, 256, 512):
        files[f"{share}/icons/hicolor/{size}x{size}/apps/{ident.id}.png"] = size
    files[f"{share}/doc/{ident.package}/copyright"] = "copyright"
    files[f"{share}/doc/{ident.package}/changelog.gz"] = "changelog"
    files[f"{share}/man/man1/{ident.package}.1.gz"] = "manpage"
    # The AppArmor profile names /usr/bin/quinar: only an install into /usr has it.
    if prefix == "usr/":
        files[f"{share}/{ident.package}/apparmor/{ident.package}"] = "apparmor"
    return files


# Where each kind of installed file comes from in the source tree (for the
# copyright file, whose Files fields name source paths).
def source_of(ident, kind):
    return {"program": "src/program/main.cpp", "module": "src/web_module/entry.cpp",
            "desktop": f"packaging/{ident.id}.desktop", "metainfo": f"packaging/{ident.id}.metainfo.xml",
            "svg": f"icons/{ident.id}.svg", "copyright": "packaging/copyright.in",
            "changelog": "packaging/changelog.in", "manpage": f"packaging/{ident.package}.1.in",
            "apparmor": f"packaging/apparmor/{ident.package}",
            32: "icons/32x32.png", 128: "icons/128x128.png", 256: "icons/128x128@2x.png",
            512: "icons/icon.png"}[kind]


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


def check_tree(root, ident, base, prefix, what, version, maintainer):
    """The files installed under base/prefix against expected_files()."""
    files = expected_files(ident, prefix)
    for rel, kind in files.items():
        path = os.path.join(base, rel)
        expect(os.path.isfile(path), f"{what} lacks {rel}")
        mode = stat.S_IMODE(os.stat(path).st_mode)
        if kind in ("copyright", "changelog", "manpage"):
            expect(mode & 0o444 == 0o444 and not mode & 0o133, f"{rel} should be rw-r--r--, mode {oct(mode)}")
            continue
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
            source = source_of(ident, kind)
            with open(os.path.join(root, source), "rb") as f:
                expect(data == f.read(), f"{rel} is not a copy of {source}")
    under_share = set()
    for folder in ("applications", "metainfo", "icons", "doc", "man", ident.package):
        for dirpath, _, names in os.walk(os.path.join(base, prefix, "share", folder)):
            under_share |= {os.path.relpath(os.path.join(dirpath, n), base) for n in names}
    extra = under_share - set(files)
    expect(not extra, f"{what} holds unexpected files: {sorted(extra)}")
    check_documents(root, ident, base, prefix, files, version, maintainer)
    return files


# ------------------------------------------------------------ documents

DEP5_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def gunzip_as_debian_wants(path, rel):
    """The text of a file compressed with gzip -9n: no name or time inside."""
    with open(path, "rb") as f:
        data = f.read()
    expect(data[:3] == b"\x1f\x8b\x08", f"{rel} is not gzip data")
    expect(not data[3] & 0x08, f"{rel} keeps the original file name (gzip without -n)")
    expect(data[4:8] == b"\0\0\0\0", f"{rel} keeps a time stamp (gzip without -n)")
    expect(data[8] == 2, f"{rel} is not compressed at the highest level (gzip -9)")
    return gzip.decompress(data).decode("utf-8")


def deb822_paragraphs(text):
    """[{field: value}] of a control-style file; continuation lines joined with newlines."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t"):
                expect(name, f"a continuation line with no field: {line!r}")
                fields[name] += "\n" + line[1:]
            else:
                name, sep, value = line.partition(":")
                expect(sep and name and " " not in name, f"not a field: {line!r}")
                expect(name not in fields, f"field {name} given twice in one paragraph")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def metainfo_root(root, ident):
    return ET.parse(os.path.join(root, "packaging", f"{ident.id}.metainfo.xml")).getroot()


def check_copyright(root, ident, text, files, maintainer):
    """DEP-5: a header, Files paragraphs that name each installed file's licence, and each licence's text."""
    header, *rest = deb822_paragraphs(text)
    expect(header.get("Format") == DEP5_FORMAT, f"the copyright file's Format is {header.get('Format')!r}")
    expect(header.get("Upstream-Name") == ident.name, f"the copyright file's Upstream-Name is {header.get('Upstream-Name')!r}")
    expect(header.get("Upstream-Contact") == maintainer,
           f"the copyright file's Upstream-Contact should be {maintainer!r}, is {header.get('Upstream-Contact')!r}")
    file_paragraphs = [p for p in rest if "Files" in p]
    licence_texts = {p["License"].split("\n")[0].strip(): p["License"] for p in rest if "Files" not in p}
    expect(file_paragraphs and file_paragraphs[0]["Files"] == "*",
           "the copyright file's first Files paragraph should be Files: *")
    for p in file_paragraphs:
        expect(p.get("Copyright", "").strip() and p.get("License", "").strip(),
               f"Files: {p['Files']} needs a Copyright and a License")
        name = p["License"].split("\n")[0].strip()
        expect("\n" in p["License"] or name in licence_texts, f"the licence {name} has no text in the copyright file")
    for name, body in licence_texts.items():
        expect(len(body.split("\n")) > 1, f"the copyright file's License: {name} paragraph has no text")
        expect(any(p["License"].split("\n")[0].strip() == name for p in file_paragraphs),
               f"the copyright file's licence {name} names no files")

    def licence_of(source):
        found = None  # the last paragraph that matches wins
        for p in file_paragraphs:
            if any(fnmatch.fnmatchcase(source, pattern) for pattern in p["Files"].split()):
                found = p["License"].split("\n")[0].strip()
        return found

    meta = metainfo_root(root, ident)
    project, metadata = meta.findtext("project_license"), meta.findtext("metadata_license")
    for rel, kind in files.items():
        source = source_of(ident, kind)
        want = metadata if kind == "metainfo" else project
        got = licence_of(source)
        expect(got == want, f"the copyright file gives {rel} (from {source}) the licence {got}, should be {want}")
    # The JSON library compiled into both binaries: every holder its headers name.
    holders = set()
    for header_file in glob.glob("/usr/include/nlohmann/**/*.hpp", recursive=True):
        with open(header_file, encoding="utf-8") as f:
            holders |= set(re.findall(r"SPDX-FileCopyrightText: *(.+)", f.read()))
    expect(holders, "no copyright notice found under /usr/include/nlohmann")
    json = [p for p in file_paragraphs if "nlohmann" in p["Files"]]
    expect(len(json) == 1, "the copyright file should have one Files paragraph for nlohmann/json")
    missing = holders - {line.strip() for line in json[0]["Copyright"].split("\n")}
    expect(not missing, f"the copyright file lacks the JSON library's holders {sorted(missing)}")


def check_changelog(root, ident, text, version, maintainer):
    with tempfile.NamedTemporaryFile("w", suffix="changelog", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        r = run("dpkg-parsechangelog", "-l", f.name)
    expect(r.returncode == 0 and not r.stderr.strip(), f"dpkg-parsechangelog rejects the changelog:\n{r.stderr}")
    fields = deb822_paragraphs(r.stdout)[0]
    newest_release = metainfo_root(root, ident).find("releases/release")
    day = email.utils.parsedate_to_datetime(fields.get("Date", "")).date().isoformat()
    cases = [("Source", ident.package), ("Version", version), ("Maintainer", maintainer)]
    for field, want in cases:
        expect(fields.get(field) == want, f"the changelog's {field} should be {want!r}, is {fields.get(field)!r}")
    expect(day == newest_release.get("date"),
           f"the changelog's newest entry is of {day}, the metainfo's newest release of {newest_release.get('date')}")


def environment_read(root):
    """The environment variables that the program's sources read."""
    names = set()
    for path in glob.glob(os.path.join(root, "src", "**", "*.[ch]*"), recursive=True):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        names |= set(re.findall(r'(?:getenv|variable)\("([A-Z][A-Z0-9_]*)"\)', text))
        names |= set(re.findall(r'k\w*Variable\[\] = "([A-Z][A-Z0-9_]*)"', text))
    return names


def source_constant(root, path, name):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        m = re.search(name + r'(?:\[\])? = "([^"]+)";', f.read())
    expect(m, f"{path} has no {name}")
    return m.group(1)


def man_sections(text):
    """{section name: its roff source, with \\- as -}."""
    sections, name = {}, None
    for line in text.replace("\\-", "-").split("\n"):
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections[name] = ""
        elif name:
            sections[name] += line + "\n"
    return sections


def check_manpage(root, ident, text, man_dir):
    with tempfile.TemporaryDirectory(prefix="quinar-man-") as tmp:
        page = os.path.join(tmp, f"{ident.package}.1")
        with open(page, "w", encoding="utf-8") as f:
            f.write(text)
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        # As lintian runs it, and groff with every warning.
        for command in (["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                        ["groff", "-ww", "-z", "-man", "-Tutf8", page]):
            r = run(*command, env=env)
            expect(r.returncode == 0 and not r.stderr.strip(), f"{' '.join(command[:2])} warns:\n{r.stderr}")
        r = run("lexgrog", page, env=env)
        expect(r.returncode == 0 and re.fullmatch(rf'{re.escape(page)}: "{ident.package} - \S.*"\n', r.stdout),
               f"lexgrog finds no well-formed NAME section:\n{r.stdout}{r.stderr}")
        # `man -k` finds it once installed: the manual pages' index of a copy of the tree.
        copy = os.path.join(tmp, "man")
        r = run("cp", "-r", man_dir, copy)
        expect(r.returncode == 0, f"copying {man_dir} failed: {r.stderr}")
        r = run("mandb", "--quiet", "--no-straycats", copy, env=env)
        expect(r.returncode == 0, f"mandb failed:\n{r.stdout}{r.stderr}")
        r = run("man", "-k", f"^{ident.package}$", env=dict(env, MANPATH=copy))
        expect(r.returncode == 0 and re.match(rf"{ident.package} \(1\)\s+- \S", r.stdout),
               f"man -k {ident.package} does not find the installed page:\n{r.stdout}{r.stderr}")
    sections = man_sections(text)
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES"):
        expect(name in sections, f"the manual page has no {name} section")
    expect("no options" in sections["OPTIONS"], "the manual page's OPTIONS should say it takes no options")
    read = environment_read(root)
    expect(len(read) >= 8, f"found too few environment variables in src/ to check the manual page: {sorted(read)}")
    # Each one is named in the tag line of an entry of its own (.TP).
    tags = " ".join(re.findall(r"^\.TP\n(.*)$", sections["ENVIRONMENT"], re.M))
    missing = {v for v in read if not re.search(rf"(?<![A-Z0-9_]){v}(?![A-Z0-9_])", tags)}
    expect(not missing, f"the manual page's ENVIRONMENT has no entry for {sorted(missing)}, which the program reads")
    named = [f"{ident.id}/", source_constant(root, "src/session/window_state.h", "kStateFileName"),
             source_constant(root, "src/web_module/permissions/site_settings.h", "kSettingsFileName"),
             source_constant(root, "src/web_module/start/first_page.h", "kOpenedFlagFile"), "XDG_DOWNLOAD_DIR"]
    missing = [n for n in named if n not in sections["FILES"]]
    expect(not missing, f"the manual page's FILES lacks {missing}")
    expect(re.search(r"^\.B 0$", sections["EXIT STATUS"], re.M), "the manual page's EXIT STATUS names no status 0")


def check_documents(root, ident, base, prefix, files, version, maintainer):
    by_kind = {kind: os.path.join(base, rel) for rel, kind in files.items()}
    with open(by_kind["copyright"], encoding="utf-8") as f:
        check_copyright(root, ident, f.read(), files, maintainer)
    check_changelog(root, ident, gunzip_as_debian_wants(by_kind["changelog"], "changelog.gz"), version, maintainer)
    check_manpage(root, ident, gunzip_as_debian_wants(by_kind["manpage"], f"{ident.package}.1.gz"),
                  os.path.join(base, prefix, "share", "man"))


def install(root, build_dir, version, address):
    ident = Identity(root)
    maintainer = f"{ident.authors} <{address}>"
    with tempfile.TemporaryDirectory(prefix="quinar-prefix-") as prefix:
        r = run("cmake", "--install", build_dir, "--prefix", prefix)
        expect(r.returncode == 0, f"cmake --install failed:\n{r.stdout}{r.stderr}")
        files = check_tree(root, ident, prefix, "", "the installed prefix", version, maintainer)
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


def deb_path(ident, deb_dir, version):
    arch = run("dpkg", "--print-architecture").stdout.strip()
    name = f"{ident.package}_{version}_{arch}.deb"
    path = os.path.join(deb_dir, name)
    found = sorted(f for f in os.listdir(deb_dir) if f.endswith(".deb")) if os.path.isdir(deb_dir) else []
    expect(os.path.isfile(path), f"no {name} in {deb_dir} (found {found})")
    return path, arch


def check_description(ident, description):
    """The synopsis is the program's description; the extended one says more, in lines of 80 at most."""
    synopsis, *extended = description.split("\n")
    want = ident.description.rstrip(".")
    expect(synopsis == want, f"the package's synopsis should be {want!r}, is {synopsis!r}")
    expect(extended, "the package has no extended description")
    text = " ".join(line.strip() for line in extended if line.strip() != ".")
    expect(len(text) > len(synopsis), f"the extended description says less than the synopsis: {text!r}")
    expect(want not in text, f"the extended description repeats the synopsis: {text!r}")
    long_lines = [line for line in extended if len(line) > 80]
    expect(not long_lines, f"extended description lines longer than 80 characters: {long_lines}")


def deb(root, deb_dir, version, address):
    ident = Identity(root)
    path, arch = deb_path(ident, deb_dir, version)
    name = os.path.basename(path)
    expect(re.fullmatch(r"[^<>\s@]+@[^<>\s@]+", address), f"not an e-mail address: {address!r}")
    maintainer = f"{ident.authors} <{address}>"

    def control(field):
        return run("dpkg-deb", "-f", path, field).stdout.strip()

    depends = [d.strip().split()[0] for d in control("Depends").replace("|", ",").split(",") if d.strip()]
    cases = [
        ("Package", control("Package") == ident.package),
        ("Version", control("Version") == version),
        ("Architecture", control("Architecture") == arch),
        ("Maintainer", control("Maintainer") == maintainer),
        ("Section", bool(control("Section"))),
        # The web process sandbox's helpers, named even where WebKit's own
        # package happens to pull them in.
        ("Depends", {"bubblewrap", "xdg-dbus-proxy"} <= set(depends)),
    ]
    for field, ok in cases:
        expect(ok, f"the package's {field} is wrong: {control(field)!r}")
    description = run("dpkg-deb", "-f", path, "Description").stdout.rstrip("\n")
    check_description(ident, "\n".join(line[1:] if line.startswith(" ") else line
                                       for line in description.split("\n")))
    # On install and removal only the AppArmor profile's scripts run (the web
    # module's folder is no library folder, so no ldconfig), and again when
    # AppArmor comes or changes (the trigger).
    scripts = {"postinst": 0o755, "postrm": 0o755, "triggers": 0o644}
    r = subprocess.run(f"dpkg-deb --ctrl-tarfile '{path}' | tar -tv", shell=True, capture_output=True, text=True,
                       timeout=60)
    listing = {line.split()[-1].removeprefix("./"): line.split()[0] for line in r.stdout.splitlines()}
    members = set(listing) - {""}
    expect(r.returncode == 0 and members == {"control", "md5sums", *scripts},
           f"the package's control archive should hold control, md5sums, {', '.join(scripts)}, "
           f"holds {sorted(members)} {r.stderr}")
    with tempfile.TemporaryDirectory(prefix="quinar-control-") as control_dir:
        r = run("dpkg-deb", "-e", path, control_dir)
        expect(r.returncode == 0, f"dpkg-deb -e failed:\n{r.stderr}")
        for script, mode in scripts.items():
            got = stat.S_IMODE(os.stat(os.path.join(control_dir, script)).st_mode)
            expect(got == mode, f"the package's {script} should have mode {oct(mode)}, has {oct(got)} ({listing[script]})")
            with open(os.path.join(control_dir, script), "rb") as f, \
                    open(os.path.join(root, "packaging", "apparmor", script), "rb") as source:
                expect(f.read() == source.read(), f"the package's {script} is not packaging/apparmor/{script}")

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
        files = check_tree(root, ident, unpacked, "usr/", "the package", version, maintainer)
        listed = set()
        for dirpath, _, names in os.walk(unpacked):
            listed |= {os.path.relpath(os.path.join(dirpath, n), unpacked) for n in names}
        expect(listed == set(files), f"the package holds {sorted(listed - set(files))} beyond, "
                                     f"lacks {sorted(set(files) - listed)}")

    # Every dependency resolves on this system (nothing is installed).
    r = run("apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1", os.path.abspath(path),
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C"))
    expect(r.returncode == 0, f"apt-get cannot install {name}:\n{r.stdout}{r.stderr}")


def lintian(root, deb_dir, version):
    ident = Identity(root)
    path, _ = deb_path(ident, deb_dir, version)
    # Exit status 2 for any error or warning, 1 when lintian itself fails.
    r = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-experimental", "--display-info",
                        "--pedantic", "--color", "never", "--tag-display-limit", "0", path],
                       capture_output=True, text=True, timeout=600, env=dict(os.environ, LC_ALL="C.UTF-8"))
    tags = [line for line in r.stdout.splitlines() if re.match(r"[EWIPXO]: ", line)]
    faults = [line for line in tags if line[0] in "EW"]
    expect(r.returncode == 0 and not faults,
           f"lintian finds errors or warnings in {os.path.basename(path)} (exit status {r.returncode}):\n"
           f"{r.stdout}{r.stderr}")
    for line in tags:
        print(f"lintian: {line}")


COMMANDS = {"desktop": (desktop, 2), "metainfo": (metainfo, 3), "install": (install, 4), "deb": (deb, 4),
            "lintian": (lintian, 3)}


if __name__ == "__main__":
    run_checks(COMMANDS, __doc__)
