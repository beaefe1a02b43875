#!/usr/bin/env python3
"""Runs the agent's simulation for generated scenarios and compares what the
agent did with what the model says it must do.

  check.py --sim build/tests/sim/agent_sim [--seeds 20] [--first-seed 1] [--days 1]
  check.py --sim PATH --scenario stored.json

cases/ holds short scenarios worth keeping (each found by this comparison);
fake_sim.py stands in for agent_sim to try the comparison itself.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import model  # noqa: E402
import scenario as scenario_mod  # noqa: E402

COLUMNS = ("missed", "doubled", "wrong_day", "late", "listed_rang", "unlisted_missed", "unexpected", "wake")
WAKE_WITHIN = 0.01
LATE_BY = 1.0


class Run:
    def __init__(self, lines, wall, failure):
        self.lines = lines
        self.wall = wall
        self.failure = failure  # why the run itself failed, or None


def sim_environment():
    # The agent writes its state before each ring; in memory that costs no disk flush.
    env = dict(os.environ)
    if os.access("/dev/shm", os.W_OK):
        env["TMPDIR"] = "/dev/shm"
    return env


def run_sim(sim, sc, keep_dir=None, timeout=1800):
    with tempfile.TemporaryDirectory(prefix="yueshi-sim-") as tmp:
        path = os.path.join(keep_dir or tmp, "scenario-%s.json" % sc.get("seed", "x"))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(sc, f, ensure_ascii=False)
        began = time.monotonic()
        if os.sep in sim:
            sim = os.path.abspath(sim)
        try:
            p = subprocess.run([sim, path, os.path.abspath(model.SHIPPED_HOLIDAYS)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=timeout, cwd=tmp, env=sim_environment())
        except subprocess.TimeoutExpired:
            return Run([], time.monotonic() - began, "timed out after %d s" % timeout)
        except OSError as e:
            return Run([], time.monotonic() - began, "cannot run %s: %s" % (sim, e))
        wall = time.monotonic() - began
        if keep_dir:
            with open(os.path.join(keep_dir, "output-%s.jsonl" % sc.get("seed", "x")), "wb") as f:
                f.write(p.stdout)
    lines, bad = [], 0
    for raw in p.stdout.decode("utf-8", "replace").splitlines():
        raw = raw.strip()
        if not raw:
            continue
        try:
            lines.append(json.loads(raw))
        except ValueError:
            bad += 1
    failure = None
    if p.returncode != 0:
        failure = "exit status %d: %s" % (p.returncode, p.stderr.decode("utf-8", "replace").strip()[-400:])
    elif not any(l.get("ev") == "end" for l in lines):
        failure = "no end line"
    elif not any(l.get("ev") == "start" for l in lines):
        failure = "the agent never started"
    elif bad:
        failure = "%d lines that are no JSON" % bad
    return Run(lines, wall, failure)


def compare(sc, exp, lines):
    """Counts per column and the mismatches as (steady t, column, text)."""
    counts = dict.fromkeys(COLUMNS, 0)
    found = []

    def note(col, t, text):
        counts[col] += 1
        found.append((t, col, text))

    seen = {}
    for l in lines:
        if l.get("ev") != "ring":
            continue
        try:
            x = model.parse_local_text(l["due"])
        except (KeyError, ValueError):
            note("unexpected", l.get("t", 0), "ring with no readable due: %r" % l)
            continue
        key = (l["id"], x)
        t = float(l.get("t", 0))
        where = "id %s due %s at t=%.3f (%s)" % (l["id"], l["due"], t, l.get("kind", "?"))
        if key in seen:
            note("doubled", t, "rang again: " + where)
            continue
        seen[key] = t
        want = exp.rings.get(key)
        if want is None and x in exp.missed_optional.get(l["id"], ()):
            continue
        if want is None and x in exp.missed.get(l["id"], ()):
            note("late", t, "rang beyond the catch-up (the model lists it as missed): " + where)
        elif want is None:
            day, tod = model.local_date(x), x % model.DAY
            versions = exp.versions.get(l["id"], [])
            timed = [v for v in versions if v.tod == tod]
            if timed and not any(v.can_fall_due_on(day, lambda d: exp.is_workday_at(t, d)) for v in timed):
                note("wrong_day", t, "on a day it cannot fall due: " + where)
            else:
                note("unexpected", t, "not expected: " + where)
        elif want["t"] is None:
            pass
        elif t > want["t"] + LATE_BY:
            note("late", t, "late: %s, expected at t=%.1f" % (where, want["t"]))
        elif t < want["t"] - LATE_BY:
            note("unexpected", t, "early: %s, expected at t=%.1f" % (where, want["t"]))
    for key, want in sorted(exp.rings.items(), key=lambda kv: kv[1]["t"] or 0):
        if key not in seen and not want["optional"]:
            note("missed", want["t"], "did not ring: id %s due %s, expected at t=%.1f (%s)"
                 % (key[0], model.local_text(key[1]), want["t"], want["kind"]))
    listed = {}
    for l in lines:
        if l.get("ev") != "missed":
            continue
        entry = listed.setdefault(l["id"], {"times": 0, "lasts": [], "t": float(l.get("t", 0))})
        entry["times"] += int(l.get("times", 0))
        try:
            entry["lasts"].append(model.parse_local_text(l["last"]))
        except (KeyError, ValueError):
            entry["lasts"].append(None)
    for rid, entry in sorted(listed.items()):
        req = exp.missed.get(rid, set())
        allowed = req | exp.missed_optional.get(rid, set())
        strange = [x for x in entry["lasts"] if x not in allowed]
        if entry["times"] > len(allowed) or strange:
            note("listed_rang", entry["t"], "listed id %s %d times (model: %d%s), last %s%s" % (
                rid, entry["times"], len(req), "+%d?" % (len(allowed) - len(req)) if allowed != req else "",
                ",".join(model.local_text(x) if x is not None else "?" for x in entry["lasts"]),
                "; model's latest %s" % model.local_text(max(allowed)) if allowed else ""))
    for rid, req in sorted(exp.missed.items()):
        times = listed.get(rid, {}).get("times", 0)
        if times < len(req):
            note("unlisted_missed", exp.missed_t.get(rid, 0),
                 "id %s listed %d times, model: %d (latest %s, earliest %s)" % (
                     rid, times, len(req), model.local_text(max(req)), model.local_text(min(req))))
    # sleeps ended for a plan: at the moments the model says, no more, no fewer
    woke = sorted(float(l["t"]) for l in lines if l.get("ev") == "woke")
    for t in sorted(exp.wakes):
        near = [w for w in woke if abs(w - t) <= WAKE_WITHIN]
        if near:
            woke.remove(near[0])
        else:
            note("wake", t, "not woken from the sleep at t=%.3f" % t)
    for w in woke:
        note("wake", w, "woken at t=%.3f, the model wakes for nothing there" % w)
    found.sort(key=lambda f: f[0])
    return counts, found


def evaluate(sim, sc, keep_dir=None):
    run = run_sim(sim, sc, keep_dir)
    exp = model.expect(sc)
    counts, found = compare(sc, exp, run.lines)
    return run, counts, found


def failing_columns(run, counts):
    cols = {c for c, n in counts.items() if n}
    if run.failure:
        cols.add("run")
    return cols


def still_fails_in(target):
    def check(run, counts, found):
        return bool(failing_columns(run, counts) & target)
    return check


def shrink(sim, sc, target, budget, keep_failing=None):
    """Greedy delta debugging: drop events and rows while the run still fails
    in one of the target columns (or while keep_failing(run, counts, found) holds)."""
    used = [0]
    keep_failing = keep_failing or still_fails_in(target)

    def fails(candidate):
        if used[0] >= budget:
            return False
        used[0] += 1
        run, counts, found = evaluate(sim, candidate)
        return keep_failing(run, counts, found)

    def with_(base, **kw):
        c = dict(base)
        c.update(kw)
        return c

    best = sc
    # the run need not go on past the first mismatch
    run, counts, found = evaluate(sim, best)
    if found:
        end = int(math.ceil(found[0][0])) + 5
        if end < best["duration"]:
            cand = with_(best, duration=end, events=[e for e in best["events"] if e["t"] < end])
            if fails(cand):
                best = cand
        # rows that take part in the mismatches, first
        run, counts, found = evaluate(sim, best)
        ids = set()
        for _, _, text in found[:20]:
            for w in text.replace(",", " ").split():
                if w.isdigit():
                    ids.add(int(w))
        keep = [r for r in best["rows"] if r["id"] in ids]
        if keep and len(keep) < len(best["rows"]):
            cand = with_(best, rows=keep)
            if fails(cand):
                best = cand

    def ddmin(field):
        nonlocal best
        items = best[field]
        n = 2
        while len(items) >= 1 and used[0] < budget:
            chunk = max(1, len(items) // n)
            removed_any = False
            i = 0
            while i < len(items) and used[0] < budget:
                cand_items = items[:i] + items[i + chunk:]
                cand = with_(best, **{field: cand_items})
                if fails(cand):
                    items = cand_items
                    best = cand
                    removed_any = True
                else:
                    i += chunk
            if chunk == 1 and not removed_any:
                break
            if not removed_any:
                n = min(len(items), n * 2)
        return items

    ddmin("events")
    ddmin("rows")
    return best, used[0]


def compact(sc):
    off = model.ZONES[sc["zone"]]
    out = ["seed %s start %s %s (UTC %d) duration %s workdays %s use_holidays %s holidays %s" % (
        sc.get("seed"), model.local_text(sc["start"] + off), sc["zone"], sc["start"], sc["duration"],
        "".join("1" if d else "0" for d in sc["workdays"]), sc["use_holidays"],
        json.dumps(sc["holidays"], ensure_ascii=False))]

    def row_text(r):
        return "%s %s 星期=%r 日期=%r 时间=%r 内容=%r %s" % (
            r["id"], r["kind"], r["weekday"], r["date"], r["time"], r["content"], r["period"])
    for r in sc["rows"]:
        out.append("  row " + row_text(r))
    d = sc["start"] + off
    for e in sc["events"]:
        rest = {k: v for k, v in e.items() if k not in ("t", "op", "row")}
        line = "  t=%-9s %s %-8s %s" % (e["t"], model.local_text(int(e["t"] + d))[5:].replace("T", " "),
                                        e["op"], json.dumps(rest, ensure_ascii=False))
        if e["op"] == "step":
            d += int(e["seconds"])
        elif e["op"] == "zone":
            d += model.ZONES[e["zone"]] - off
            off = model.ZONES[e["zone"]]
        if "row" in e:
            line += " row " + row_text(e["row"])
        out.append(line)
    return "\n".join(out)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sim", required=True, help="path of agent_sim")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--days", type=int, default=1)
    ap.add_argument("--scenario", help="check this stored scenario instead of generated ones")
    ap.add_argument("--keep", help="folder to keep the scenario files (and shortened traces) in")
    ap.add_argument("--shrink-runs", type=int, default=200, help="bound on re-runs while shortening")
    ap.add_argument("--no-shrink", action="store_true")
    args = ap.parse_args(argv)

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            scenarios = [json.load(f)]
    else:
        scenarios = (scenario_mod.generate(s, args.days)
                     for s in range(args.first_seed, args.first_seed + args.seeds))
    totals = dict.fromkeys(COLUMNS, 0)
    sim_days = 0.0
    wall = 0.0
    broken_runs = 0
    n = 0
    for sc in scenarios:
        n += 1
        run, counts, found = evaluate(args.sim, sc, args.keep)
        wall += run.wall
        if not run.failure:
            sim_days += sc["duration"] / model.DAY
        for c in COLUMNS:
            totals[c] += counts[c]
        errors = [l for l in run.lines if l.get("ev") == "error"]
        cols = failing_columns(run, counts)
        if not cols:
            print("seed %s ok: %d rings, %d missed listings, %d woken from sleep, %d errors, %.1f s" % (
                sc.get("seed"), sum(1 for l in run.lines if l.get("ev") == "ring"),
                sum(1 for l in run.lines if l.get("ev") == "missed"),
                sum(1 for l in run.lines if l.get("ev") == "woke"), len(errors), run.wall), flush=True)
            continue
        if run.failure:
            broken_runs += 1
        print("FAIL seed %s: %s%s" % (sc.get("seed"), " ".join("%s=%d" % (c, counts[c]) for c in COLUMNS),
                                      "; run failed: " + run.failure if run.failure else ""), flush=True)
        for _, col, text in found[:8]:
            print("    %-15s %s" % (col, text))
        if args.no_shrink or run.failure:
            continue
        small, used = shrink(args.sim, sc, cols, args.shrink_runs)
        _, c2, f2 = evaluate(args.sim, small)
        print("  shortened trace (%d re-runs; %d rows, %d events): %s" % (
            used, len(small["rows"]), len(small["events"]),
            " ".join("%s=%d" % (c, c2[c]) for c in COLUMNS if c2[c])))
        print("\n".join("    " + l for l in compact(small).splitlines()))
        for _, col, text in f2[:5]:
            print("    => %-15s %s" % (col, text))
        if args.keep:
            with open(os.path.join(args.keep, "short-%s.json" % sc.get("seed")), "w", encoding="utf-8") as f:
                json.dump(small, f, ensure_ascii=False, indent=1)
        sys.stdout.flush()
    speed = sim_days / wall if wall > 0 else 0.0
    days = args.days if not args.scenario else sim_days
    print("RESULT sim seeds=%d days=%g %s days_per_second=%.3f" % (
        n, days, " ".join("%s=%d" % (c, totals[c]) for c in COLUMNS), speed))
    bad = any(totals.values()) or broken_runs or n == 0 or sim_days == 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
