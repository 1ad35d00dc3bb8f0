"""The raw JSON each measure keeps beside the Release tree
(build-bench/bench/NAME.json): every reading of a run, from which its
report is written, and written again with --from-json."""

import json
import os


def path(build_dir, name):
    return os.path.join(build_dir, "bench", f"{name}.json")


def save(build_dir, name, results):
    p = path(build_dir, name)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "w") as f:
        json.dump(results, f, indent=1)
    return p


def load(p):
    """A run's raw results; a file that is not one ends the measure with a
    line that says so."""
    try:
        with open(p) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"{p}: not a run's raw results ({e})") from None
