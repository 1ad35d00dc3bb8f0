"""Medians, spreads and ratios, as every measure reports them: the median
with the least and the most in brackets, values that are None left out."""

import statistics


def present(values):
    return [v for v in values if v is not None]


def median(values):
    values = present(values)
    return statistics.median(values) if values else None


def summary(values):
    """(median, least, most), or None when there is no value."""
    values = present(values)
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(s, scale=1.0, unit="", digits=0):
    """A summary as "median (least–most)", scaled; "—" for None."""
    if s is None:
        return "—"
    med, lo, hi = (x * scale for x in s)
    return f"{med:.{digits}f}{unit} ({lo:.{digits}f}–{hi:.{digits}f})"


def spread(values, digits=1, unit=""):
    """The values as "median (least–most)"; "—" for none."""
    return fmt(summary(values), 1.0, unit, digits)


def ratio(a, b):
    """a / b, or None when either is missing or b is zero."""
    return a / b if a is not None and b else None
