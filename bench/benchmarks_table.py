#!/usr/bin/env python3
"""Writes the benchmark tables of docs/benchmarks.md from gridlux_bench's JSON output.

    gridlux_bench --benchmark_out=run.json --benchmark_out_format=json ...
    python3 bench/benchmarks_table.py run.json [sweep.json ...] --out docs/benchmarks.md

One table per job (the first part of the case names), headed by the date, the machine, the load
average before and after the run and the peer; each row compares a Gridlux case with the peer's
fastest filter for the job on the same number of threads (the comparisons the bench registers),
with the threads each side kept busy (process CPU time over wall time) beside the times. Jobs
without comparisons list their cases; the size sweep gets one table per job and mesh kind, by
size, with each size's time per cell over the trend (the median of the five nearest sizes). With
several repetitions the means are used.

When the output file holds the lines "<!-- tables begin -->" and "<!-- tables end -->", only what
lies between them is replaced; otherwise the whole file is written. Without --out the tables go
to the standard output. Python 3 standard library only.
"""

import argparse
import json
import re
import sys
from collections import OrderedDict

BEGIN = "<!-- tables begin -->"
END = "<!-- tables end -->"
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
TITLES = {
    "skin": "Skin of unstructured volume meshes",
    "skin_ijk": "Skin of block meshes",
    "logical_slice": "Logical slices",
    "isosurf": "Isosurfaces",
    "plane": "Plane slices of unstructured volume meshes",
    "sphere": "Sphere slices of unstructured volume meshes",
    "probe": "Point probes",
    "gridplane": "Grid-plane slices",
    "percell2pernode": "Per-cell to per-node conversion",
    "polyhedral2linear": "Polyhedral meshes to linear cells",
    "lineskin": "Line skin of unstructured volume meshes",
    "streamlines": "Streamlines",
    "outline": "Outlines",
    "tessellate": "Geometric tessellator",
    "cells": "Cell extraction",
    "isoline": "Isolines of surface meshes",
    "clipline": "Clip lines of surface meshes",
    "sweep": "Size sweep of the isosurface and the plane slice",
}


class Case:
    """The mean wall and CPU time (ms) of one case and its counters."""

    def __init__(self, name):
        self.name = name
        self.wall = 0.0
        self.cpu = 0.0
        self.counters = {}

    @property
    def threads(self):
        return self.cpu / self.wall if self.wall > 0 else 0.0


COUNTER_SKIP = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
                "iterations", "real_time", "cpu_time", "time_unit", "family_index",
                "per_family_instance_index", "aggregate_name", "aggregate_unit",
                "error_occurred", "error_message", "label"}


# Suffixes Google Benchmark adds to a case's name for its options.
OPTIONS = re.compile(r"(/(process_time|real_time|manual_time|min_time:[^/]*|repeats:\d+|"
                     r"iterations:\d+|threads:\d+))+$")


def base_name(name):
    return OPTIONS.sub("", name)


def read_cases(benchmarks):
    """Cases by name, in the order of the run: the mean aggregate when present, else the mean of
    the iteration runs; runs with an error are left out."""
    runs = OrderedDict()
    means = {}
    for b in benchmarks:
        if b.get("error_occurred"):
            continue
        name = base_name(b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "mean":
                means[name] = b
            continue
        runs.setdefault(name, []).append(b)
    for name in means:
        runs.setdefault(name, [])
    cases = OrderedDict()
    for name, items in runs.items():
        chosen = [means[name]] if name in means else items
        case = Case(name)
        for b in chosen:
            scale = UNIT_MS.get(b.get("time_unit", "ns"), 1e-6)
            case.wall += b["real_time"] * scale / len(chosen)
            case.cpu += b["cpu_time"] * scale / len(chosen)
            for key, value in b.items():
                if key not in COUNTER_SKIP and isinstance(value, (int, float)):
                    case.counters[key] = case.counters.get(key, 0.0) + value / len(chosen)
        cases[name] = case
    return cases


def load_of(text):
    """The three load averages of a /proc/loadavg line (or of a list)."""
    if isinstance(text, list):
        return " ".join("%.2f" % v for v in text[:3])
    return " ".join(str(text).split()[:3]) if text else "not recorded"


def heading(context, args):
    """The line under a job's title: date, machine, load, peer."""
    date = args.date or context.get("date", "")[:10]
    cores = context.get("usable cores") or context.get("num_cpus", "?")
    model = context.get("cpu model") or cpu_model_here()
    mhz = context.get("mhz_per_cpu")
    machine = "%s cores of %s" % (cores, model) + (" (%s MHz)" % mhz if mhz else "")
    before = args.load_before or load_of(context.get("load before") or context.get("load_avg"))
    after = args.load_after or load_of(context.get("load after"))
    line = "Date %s; %s; load average %s before the run, %s after" % (date, machine, before,
                                                                       after)
    if context.get("peer"):
        line += "; peer %s" % context["peer"]
    return line + "."


def cpu_model_here():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def ratios_of(context):
    """(label, Gridlux case, [peer cases]) registered by the bench, in its order."""
    return [(r["label"], r["gridlux"], r["peers"]) for r in context.get("ratios", [])]


def job_of(name):
    return name.split("/", 1)[0]


def ms(value):
    return "%.3g" % value if value < 100 else "%.0f" % value


def timed(case):
    return "%s ms (%.1f)" % (ms(case.wall), case.threads)


def ratio_table(rows, cases):
    first = any("first ms" in cases[ours].counters for _, ours, _ in rows if ours in cases)
    head = "| comparison | Gridlux (threads) | peer filter | peer (threads) | ratio |"
    rule = "|---|---|---|---|---|"
    if first:
        head += " Gridlux first / median run |"
        rule += "---|"
    lines = [head, rule]
    for label, ours, peers in rows:
        ran = [cases[p] for p in peers if p in cases]
        if ours not in cases or not ran:
            continue
        mine, best = cases[ours], min(ran, key=lambda c: c.wall)
        line = "| %s | %s | %s | %s | %.2f |" % (label, timed(mine), best.name.rsplit("/", 1)[-1],
                                                 timed(best), mine.wall / best.wall)
        if first:
            c = mine.counters
            line += (" %s / %s ms |" % (ms(c["first ms"]), ms(c["median ms"]))
                     if "first ms" in c else " |")
        lines.append(line)
    return lines if len(lines) > 2 else []


def case_table(cases):
    keys = []
    for c in cases:
        keys += [k for k in ("first ms", "median ms", "peak MB") if k in c.counters and k not in keys]
    lines = ["| case | wall (threads) | " + " | ".join(keys) + (" |" if keys else ""),
             "|---|---|" + "---|" * len(keys)]
    for c in cases:
        values = [ms(c.counters[k]) if k in c.counters else "" for k in keys]
        lines.append("| %s | %s | " % (c.name, timed(c)) + " | ".join(values) +
                     (" |" if keys else ""))
    return lines


SWEEP = re.compile(r"^sweep/([^/]+)/([^/]+)/(\d+)/gridlux_(serial|parallel)$")


def trend(values, i):
    """The median of values[i - 2 .. i + 2]: the smooth trend a size's time per cell is read
    against."""
    window = sorted(v for v in values[max(0, i - 2):i + 3] if v is not None)
    return window[len(window) // 2] if window else None


def sweep_cells(case, per_cell, i):
    """A sweep table's cells for one variant: time per cell (threads), over the trend, first and
    median run."""
    if case is None:
        return ["", "", ""]
    smooth = trend(per_cell, i)
    c = case.counters
    return ["%.1f (%.1f)" % (per_cell[i], case.threads),
            "%.2f" % (per_cell[i] / smooth) if smooth else "",
            "%s / %s" % (ms(c.get("first ms", 0)), ms(c.get("median ms", 0)))]


def sweep_tables(cases):
    """One table per sweep job and kind: by size, the time per cell (with the threads kept busy),
    its ratio to the trend (the median of the five nearest sizes) and the first / median run,
    serially and in parallel, and the parallel median minus the serial one."""
    groups = OrderedDict()
    for c in cases:
        m = SWEEP.match(c.name)
        if m:
            groups.setdefault((m.group(1), m.group(2)), {}).setdefault(int(m.group(3)), {})[
                m.group(4)] = c
    lines = []
    for (job, kind), by_size in groups.items():
        sizes = sorted(by_size)
        per_cell = {v: [by_size[n][v].counters.get("ns/cell") if v in by_size[n] else None
                        for n in sizes] for v in ("serial", "parallel")}
        lines += ["", "%s, %s:" % (job, kind), "",
                  "| N | cells | serial ns/cell (threads) | / trend | first / median ms "
                  "| parallel ns/cell (threads) | / trend | first / median ms "
                  "| parallel - serial ms |",
                  "|---|---|---|---|---|---|---|---|---|"]
        for i, n in enumerate(sizes):
            both = by_size[n]
            any_case = both.get("serial") or both.get("parallel")
            row = ["%d" % n, "%d" % any_case.counters.get("cells", 0)]
            for v in ("serial", "parallel"):
                row += sweep_cells(both.get(v), per_cell[v], i)
            row.append("%+.2f" % (both["parallel"].counters["median ms"] -
                                  both["serial"].counters["median ms"])
                       if "serial" in both and "parallel" in both else "")
            lines.append("| " + " | ".join(row) + " |")
    return lines


def tables(path, args):
    with open(path) as f:
        data = json.load(f)
    context = data.get("context", {})
    cases = read_cases(data.get("benchmarks", []))
    ratios = ratios_of(context)
    jobs = OrderedDict()
    for c in cases.values():
        jobs.setdefault(job_of(c.name), []).append(c)
    out = []
    for job, members in jobs.items():
        title = TITLES.get(job, job)
        out += ["", "## %s" % title, "", "`%s/...`. %s" % (job, heading(context, args)), ""]
        if job == "sweep":
            out += sweep_tables(members)[1:]
            continue
        # In the order of the run.
        order = {name: i for i, name in enumerate(cases)}
        rows = sorted((r for r in ratios if job_of(r[1]) == job),
                      key=lambda r: order.get(r[1], len(order)))
        out += ratio_table(rows, cases) or case_table(members)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", nargs="+", help="JSON output of gridlux_bench (--benchmark_out)")
    parser.add_argument("--out", help="the Markdown file to write (default: standard output)")
    parser.add_argument("--load-before", help="load average before the run, if not recorded")
    parser.add_argument("--load-after", help="load average after the run, if not recorded")
    parser.add_argument("--date", help="the date to print (default: the run's)")
    args = parser.parse_args()
    body = []
    for path in args.json:
        body += tables(path, args)
    text = "\n".join(body).strip("\n") + "\n"
    if not args.out:
        sys.stdout.write(text)
        return
    try:
        with open(args.out) as f:
            old = f.read()
    except OSError:
        old = ""
    if BEGIN in old and END in old:
        new = old[:old.index(BEGIN) + len(BEGIN)] + "\n\n" + text + "\n" + old[old.index(END):]
    else:
        new = "# Benchmark figures\n\n" + BEGIN + "\n\n" + text + "\n" + END + "\n"
    with open(args.out, "w") as f:
        f.write(new)


if __name__ == "__main__":
    main()
