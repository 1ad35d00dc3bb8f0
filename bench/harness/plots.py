"""The charts beside the results, drawn by gnuplot (bench/setup installs
it): bars of medians with their least and most."""

import os
import shutil
import subprocess
import tempfile


def histogram(path, title, unit, rows, bars, scale=1.0):
    """A PNG of grouped bars: `rows` as (label, [(median, least, most) per
    bar]), `bars` as (name, colour); each value times `scale`."""
    tmp = tempfile.mkdtemp()
    data = os.path.join(tmp, "plot.dat")
    try:
        with open(data, "w") as f:
            for label, values in rows:
                f.write(f'"{label}" ' + " ".join(f"{v * scale:.1f}" for s in values for v in s) + "\n")
        plot = [f'"{data}" using 2:3:4:xtic(1) title "{bars[0][0]}" lc rgb "{bars[0][1]}"']
        plot += [f'"" using {2 + 3 * i}:{3 + 3 * i}:{4 + 3 * i} title "{name}" lc rgb "{colour}"'
                 for i, (name, colour) in enumerate(bars) if i]
        plot = ", \\\n     ".join(plot)
        script = f"""
set terminal pngcairo size 1100,500 font ",10"
set output "{path}"
set title "{title}"
set style data histogram
set style histogram errorbars gap 2 lw 1
set style fill solid 0.8 border -1
set ylabel "{unit}"
set yrange [0:*]
set grid ytics
set key top left
set xtics noenhanced
plot {plot}
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
