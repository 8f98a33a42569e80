#!/usr/bin/env python3
"""The ppc view of the benchmarks: guest instructions per byte (per
operation for the big-number rows) of each primitive and back end, ours
beside the peers built for ppc, counted by the qemu plugin.

Each workload runs in a process of its own over N and then 2N; the figure is
(count(2N) - count(N)) / N, so start-up and set-up cancel.

usage: ppc_view.py CONFIG [--only PATTERN] [--bytes N] [--operations N]
CONFIG is ppc_view.json in the ppc build's bench/ppc_count folder."""
import argparse
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path


class Counter:
    """Runs a ppc program under qemu with the counting plugin."""

    def __init__(self, config):
        self.emulator = config["emulator"]
        self.plugin = config["plugin"]

    def count(self, *command):
        command = [str(word) for word in command]
        shown = " ".join(command)
        with tempfile.TemporaryDirectory() as folder:
            log = Path(folder) / "count.log"
            run = subprocess.run([*self.emulator, "-plugin", self.plugin, "-d", "plugin",
                                  "-D", str(log), *command], capture_output=True, text=True)
            if run.returncode != 0:
                raise RuntimeError(f"{shown} failed ({run.returncode}): {run.stderr.strip()}")
            found = re.search(r"^instructions (\d+)$", log.read_text(), re.M)
            if not found:
                raise RuntimeError(f"{shown}: the plugin reported no count")
            return int(found.group(1))

    def per_unit(self, command, n):
        """Instructions per unit of the last argument, from runs over n and 2n."""
        return (self.count(*command, 2 * n) - self.count(*command, n)) / n


def workloads(config, program):
    listing = subprocess.run([*config["emulator"], program, "--list"], capture_output=True, text=True,
                             check=True).stdout
    return [tuple(line.split("\t")) for line in listing.splitlines() if line]


def measure(config, pattern, amounts):
    """Rows (program index, primitive, back end, unit, figure)."""
    counter = Counter(config)
    rows = []
    for index, program in enumerate(config["programs"]):
        for primitive, back_end, unit in workloads(config, program):
            if pattern and not re.search(pattern, primitive, re.I):
                continue
            figure = counter.per_unit([program, primitive, back_end], amounts[unit])
            rows.append((index, primitive, back_end, unit, figure))
    return rows


def figure_text(figure, unit):
    return f"{figure:.2f}" if unit == "byte" else f"{figure:.0f}"


def table(rows):
    """Ours beside the best peer of each primitive (fewest instructions)."""
    best = {}
    for index, primitive, back_end, _, figure in rows:
        if index > 0 and (primitive not in best or figure < best[primitive][1]):
            best[primitive] = (back_end, figure)
    lines = [("primitive", "back end", "ours instr/unit", "peer", "peer instr/unit", "vs_peer")]
    ours = [row for row in rows if row[0] == 0]
    first_seen = {}
    for row in ours:
        first_seen.setdefault(row[1], len(first_seen))
    for _, primitive, back_end, unit, figure in sorted(ours, key=lambda row: first_seen[row[1]]):
        name = primitive + (" (per operation)" if unit == "operation" else "")
        peer, peer_figure = best.get(primitive, ("", None))
        lines.append((name, back_end, figure_text(figure, unit), peer,
                      "" if peer_figure is None else figure_text(peer_figure, unit),
                      "" if peer_figure is None or figure == 0 else f"{peer_figure / figure:.2f}"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    out = []
    for line in lines:
        cells = [cell.ljust(width) if column in (0, 1, 3) else cell.rjust(width)
                 for column, (cell, width) in enumerate(zip(line, widths))]
        out.append("  ".join(cells).rstrip())
    peers = [f"  {primitive}, {back_end}: {figure_text(figure, unit)}"
             for index, primitive, back_end, unit, figure in rows if index > 0]
    if peers:
        out += ["", "every peer measured (instr/unit):", *peers]
    out += ["", "vs_peer: the best peer's instructions / ours, our speed as a multiple of its"
                " (above 1: ours executes fewer instructions)"]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("config", type=Path)
    parser.add_argument("--only", help="a pattern of primitive names")
    parser.add_argument("--bytes", type=int, default=65536, help="N for the byte workloads")
    parser.add_argument("--operations", type=int, default=1, help="N for the big-number workloads")
    args = parser.parse_args()
    config = json.loads(args.config.read_text())
    try:
        rows = measure(config, args.only, {"byte": args.bytes, "operation": args.operations})
    except RuntimeError as failure:
        sys.exit(f"ppc view: {failure}")
    if not rows:
        return  # nothing matches the pattern: nothing to show
    print(table(rows))
    for reason in config.get("missing", []):
        print(f"peer not built for ppc, not measured: {reason}")


if __name__ == "__main__":
    main()
