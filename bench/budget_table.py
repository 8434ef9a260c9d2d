#!/usr/bin/env python3
"""Prints one table of every benchmark in the given Google Benchmark JSON files with its budget
(bench/budgets.tsv) and whether it holds. A benchmark the runner repeated is judged by its
median, and the table also shows its worst run.

    bench/budget_table.py [--only PREFIX | --except PREFIX] BUDGETS.tsv RESULT.json...
    bench/budget_table.py --filter BUDGETS.tsv    (a --benchmark_filter regex of the budgeted)

--only keeps the budgets whose name starts with PREFIX, --except the others: the budgets of a
script's measurements (scripts/window-costs: "WindowCosts/") are judged by that script.
"""
import json
import re
import sys

TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load_budgets(path):
    budgets = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            name, measure, limit, what = (line.rstrip("\n").split("\t") + [""] * 4)[:4]
            op, number = limit.split()
            budgets.append((name, measure, op, float(number), what))
    return budgets


def base_name(name):
    """The name without the runner's own suffixes (/iterations:1, /real_time, ...)."""
    keep = [p for p in name.split("/")
            if not (p.split(":")[0] in ("iterations", "min_time", "repeats", "threads")
                    or p in ("real_time", "manual_time", "process_time"))]
    return "/".join(keep)


def budgeted_filter(budgets):
    """A regex matching every benchmark a budget names, the peers of ratios included."""
    names = set()
    for name, measure, _, _, _ in budgets:
        names.add(name)
        if "/" in measure and measure.startswith("BM_"):
            names.update(measure.split("/", 1))
    parts = []
    for n in sorted(names):
        if n.endswith("/*"):
            parts.append(re.escape(n[:-1]))
        else:
            parts.append(re.escape(n) + "(/|$)")
    return "^(" + "|".join(parts) + ")"


def load_results(paths):
    """name -> the run's fields, the median where the runner repeated a benchmark; and
    name -> every repetition's fields."""
    results = {}
    runs = {}
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            name = base_name(b.get("run_name", b["name"]))
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    results[name] = b
            else:
                runs.setdefault(name, []).append(b)
                if name not in results or results[name].get("run_type") != "aggregate":
                    results[name] = b
    return results, runs


def value(run, measure):
    if measure in ("cpu_time", "real_time"):
        return run[measure] * TO_MS.get(run.get("time_unit", "ns"), 1.0)
    v = run.get(measure)
    return float(v) if isinstance(v, (int, float)) else None


def matches(pattern, name):
    if pattern.endswith("/*"):
        return name.startswith(pattern[:-1])
    return name == pattern


def main(argv):
    if len(argv) == 3 and argv[1] == "--filter":
        print(budgeted_filter(load_budgets(argv[2])))
        return 0
    keep = lambda name: True
    if len(argv) > 2 and argv[1] in ("--only", "--except"):
        prefix, only = argv[2], argv[1] == "--only"
        keep = lambda name: name.startswith(prefix) == only
        argv = argv[:1] + argv[3:]
    budgets = [b for b in load_budgets(argv[1]) if keep(b[0])]
    results, runs = load_results(argv[2:])
    rows = []
    checked = set()
    for name in results:
        mine = [b for b in budgets if matches(b[0], name)]
        if not mine:
            run = results[name]
            rows.append((name, "cpu_time", "%.3f" % value(run, "cpu_time"), "", "", ""))
        for pattern, measure, op, limit, what in mine:
            checked.add((pattern, measure))
            run = results[name]
            if "/" in measure and measure.startswith("BM_"):
                a, b = measure.split("/", 1)
                ra, rb = results.get(a), results.get(b)
                key = "real_time" if "real time" in what else "cpu_time"
                got = value(ra, key) / value(rb, key) if ra and rb and value(rb, key) else None
                # Repetitions pair up in order: each run's ratio, the worst of them.
                pairs = zip(runs.get(a, []), runs.get(b, []))
                each = [value(x, key) / value(y, key) for x, y in pairs if value(y, key)]
                measure = "× " + b
            else:
                got = value(run, measure)
                each = [v for v in (value(r, measure) for r in runs.get(name, [])) if v is not None]
            if got is None:
                rows.append((name, measure, "—", "%s %g" % (op, limit), "", "not measured"))
                continue
            holds = got < limit if op == "<" else got <= limit
            worst = "%.3f" % max(each) if len(each) > 1 else ""
            rows.append((name, measure, "%.3f" % got, "%s %g" % (op, limit), worst,
                         "holds" if holds else "MISSES"))
    for pattern, measure, op, limit, what in budgets:
        if (pattern, measure) not in checked:
            rows.append((pattern, measure, "—", "%s %g" % (op, limit), "", "not run"))
    head = ("benchmark", "measure", "value", "budget", "worst run", "")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(6)]
    line = lambda r: "  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip()
    print("== budgets (bench/budgets.tsv; times in ms; the median of repeated runs)")
    print(line(head))
    print(line(tuple("-" * w for w in widths)))
    for r in rows:
        print(line(r))
    misses = sum(1 for r in rows if r[5] == "MISSES")
    held = sum(1 for r in rows if r[5] == "holds")
    print("%d budgets hold, %d miss" % (held, misses))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
