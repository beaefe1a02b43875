#!/usr/bin/env python3
"""A stand-in for agent_sim that prints what the model expects, to check the
comparison and the shortening themselves. YUESHI_FAKE_BREAK=holidays makes it
ignore the holiday tables, a deliberately broken work-day rule; =late makes
every catch-up come 5 s late."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sc = json.load(f)
    if os.environ.get("YUESHI_FAKE_BREAK") == "holidays":
        model._Model.is_workday = lambda self, day: bool(self.workdays[day.weekday()])
    exp = model.expect(sc)
    out = [{"ev": "start", "t": 0.5}]
    late = os.environ.get("YUESHI_FAKE_BREAK") == "late"
    for (rid, x), r in exp.rings.items():
        t = (r["t"] or 0) + 0.01 + (5 if late and (r["t"] or 0) % 1 else 0)
        out.append({"ev": "ring", "id": rid, "kind": r["kind"], "due": model.local_text(x),
                    "at": model.local_text(x), "t": t})
    for t in exp.wakes:
        out.append({"ev": "woke", "t": t})
    for rid, xs in exp.missed.items():
        out.append({"ev": "missed", "id": rid, "times": len(xs), "last": model.local_text(max(xs)), "t": 0})
    out.sort(key=lambda l: l["t"])
    out.append({"ev": "end", "t": sc["duration"], "cpu": 0})
    for l in out:
        print(json.dumps(l, ensure_ascii=False))


if __name__ == "__main__":
    main()
