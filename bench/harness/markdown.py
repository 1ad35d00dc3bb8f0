"""Sections of the results files: each measure (or each desktop of one)
rewrites its own section and keeps the others as they stand."""

import os


def _section_end(text, start, heading, level):
    ends = [text.find("\n" + h, start + len(heading)) for h in ("# ", "## ", "### ")[:level.count("#")]]
    ends = [e for e in ends if e >= 0]
    return min(ends) + 1 if ends else len(text)


def replace_section(text, heading, body, level="## "):
    """`text` with the section under `heading` (up to the next heading of its
    level or above) replaced by `body`, or `body` put at its end."""
    start = text.find(heading + "\n")
    if start < 0:
        return text.rstrip("\n") + "\n\n" + body.rstrip("\n") + "\n"
    end = _section_end(text, start, heading, level)
    return text[:start] + body.rstrip("\n") + "\n" + ("\n" + text[end:] if end < len(text) else "")


def section_of(text, heading, level="## "):
    """The section under `heading` in `text`, or ""."""
    start = text.find(heading + "\n")
    if start < 0:
        return ""
    return text[start:_section_end(text, start, heading, level)].rstrip("\n") + "\n"


def kept_section(path, heading, level="## "):
    """The section under `heading` in the file at `path`, or "" (a run of the
    other kind rewrites the file around it)."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return ""
    return section_of(text, heading, level)


def tail_from(path, heading):
    """The file's text from `heading` (a line of its own) to its end, or "":
    another measure's part of a shared results file."""
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        text = f.read()
    start = text.find("\n" + heading)
    return text[start:] if start >= 0 else ""
