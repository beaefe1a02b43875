"""The model's own rules, on small cases whose answers are known by hand."""

import datetime as dt
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402
import scenario  # noqa: E402

SHANGHAI = model.ZONES["Asia/Shanghai"]


def local(y, mo, d, h=0, mi=0, s=0):
    return (dt.date(y, mo, d) - model.EPOCH).days * model.DAY + h * 3600 + mi * 60 + s


def row(rid, period, time, kind="提醒", date="无", weekday="无", content="开会"):
    return {"id": rid, "kind": kind, "weekday": weekday, "date": date, "time": time,
            "path": "无", "content": content, "period": period}


def run(start_local, rows, events=(), duration=model.DAY, workdays=None, use_holidays=True, holidays=None,
        wake=False):
    sc = {"seed": 0, "start": start_local - SHANGHAI, "zone": "Asia/Shanghai", "duration": duration,
          "workdays": workdays or [True] * 5 + [False] * 2, "use_holidays": use_holidays,
          "holidays": holidays, "rows": rows, "events": list(events), "wake_from_sleep": wake}
    return model.expect(sc)


def rang(exp):
    return sorted((rid, model.local_text(x)) for (rid, x) in exp.rings)


class DueOnADay(unittest.TestCase):
    """One row, one day from 00:00:01 on: does it ring at its time?"""

    CASES = [
        # name, day, row, use_holidays, holidays, rings
        ("workday after the national holiday", (2026, 10, 8), row(1, "工作日", "8:30:00"), True, None, True),
        ("workday in the national holiday", (2026, 10, 1), row(1, "工作日", "8:30:00"), True, None, False),
        ("workday on the holiday's last day", (2026, 10, 7), row(1, "工作日", "8:30:00"), True, None, False),
        ("Saturday worked (调休)", (2026, 10, 10), row(1, "工作日", "8:30:00"), True, None, True),
        ("Saturday worked, tables off", (2026, 10, 10), row(1, "工作日", "8:30:00"), False, None, False),
        ("holiday, tables off", (2026, 10, 1), row(1, "工作日", "8:30:00"), False, None, True),
        ("user file over the shipped one", (2026, 10, 1), row(1, "工作日", "8:30:00"), True,
         "# mine\n2026-10-01　班　补\n", True),
        ("user's own holiday", (2027, 3, 3), row(1, "工作日", "8:30:00"), True, "2027-03-03 休\n", False),
        ("31号 in a 30-day month", (2026, 4, 30), row(1, "每月", "8:30:00", date="31号"), True, None, False),
        ("31号 in a 31-day month", (2026, 5, 31), row(1, "每月", "8:30:00", date="31号"), True, None, True),
        ("day of month without 号", (2026, 5, 5), row(1, "每月", "8:30:00", date="5"), True, None, False),
        ("2028-02-29 one-off", (2028, 2, 29), row(1, "一次", "8:30:00", date="2028-2-29"), True, None, True),
        ("2027-02-29 is no day", (2027, 3, 1), row(1, "一次", "8:30:00", date="2027-2-29"), True, None, False),
        ("one-off with slashes and spaces", (2026, 1, 5), row(1, "一次", "8:30:00", date=" 2026/1/5\t"),
         True, None, True),
        ("one-off of another day", (2026, 1, 6), row(1, "一次", "8:30:00", date="2026-1-5"), True, None, False),
        ("countdown ignores its period", (2026, 1, 5),
         row(1, "无", "8:30:00", kind="倒计时", date="2026-01-05"), True, None, True),
        ("time with surrounding space", (2026, 1, 5), row(1, "每天", "  8:30:00 "), True, None, False),
        ("hour with a leading zero", (2026, 1, 5), row(1, "每天", "08:30:00"), True, None, False),
        ("minutes without their zero", (2026, 1, 5), row(1, "每天", "8:5:00"), True, None, False),
        ("weekly on its Monday", (2026, 1, 5), row(1, "每周", "8:30:00", weekday="一"), True, None, True),
        ("weekly on a Tuesday", (2026, 1, 6), row(1, "每周", "8:30:00", weekday="一"), True, None, False),
        ("weekly with no weekday", (2026, 1, 5), row(1, "每周", "8:30:00", weekday="无"), True, None, False),
        ("shutdown whose delay is no number", (2026, 1, 5),
         row(1, "每天", "8:30:00", kind="关机", content="30秒"), True, None, False),
        ("shutdown with a delay", (2026, 1, 5), row(1, "每天", "8:30:00", kind="关机", content="30"),
         True, None, True),
    ]

    def test_cases(self):
        for name, day, r, use_holidays, holidays, rings in self.CASES:
            with self.subTest(name):
                exp = run(local(*day, 0, 0, 1), [r], use_holidays=use_holidays, holidays=holidays)
                want = [(1, model.local_text(local(*day, 8, 30)))] if rings else []
                self.assertEqual(rang(exp), want)


class Clocks(unittest.TestCase):
    def test_one_off_rings_once_and_not_again_after_a_set_back(self):
        rows = [row(1, "一次", "8:30:00", date="2026-3-2"), row(2, "每天", "8:30:10")]
        exp = run(local(2026, 3, 2, 8, 0), rows, [{"t": 1900.5, "op": "step", "seconds": -600}])
        self.assertEqual(rang(exp), [(1, "2026-03-02T08:30:00"), (2, "2026-03-02T08:30:10")])
        self.assertEqual(exp.rings[(2, local(2026, 3, 2, 8, 30, 10))]["t"], 1810)

    def test_catch_up_and_missed_across_a_ten_minute_suspend(self):
        # asleep from 8:00:10.5 to 8:10:10.5: 8:02 is listed, 8:08 rings late on waking
        rows = [row(1, "每天", "8:02:00"), row(2, "一次", "8:08:00", date="2026-3-2"),
                row(3, "每天", "8:12:00")]
        exp = run(local(2026, 3, 2, 8, 0), rows,
                  [{"t": 10.5, "op": "suspend", "seconds": 600, "prepare": True}])
        self.assertEqual(exp.missed, {1: {local(2026, 3, 2, 8, 2)}})
        self.assertEqual(rang(exp), [(2, "2026-03-02T08:08:00"), (3, "2026-03-02T08:12:00")])
        self.assertEqual(exp.rings[(2, local(2026, 3, 2, 8, 8))]["t"], 610.5)
        self.assertEqual(exp.rings[(3, local(2026, 3, 2, 8, 12))]["t"], 720)

    def test_nothing_examined_is_listed_after_a_set_back_and_forward(self):
        rows = [row(1, "每天", "8:05:00")]
        exp = run(local(2026, 3, 2, 8, 0), rows, [{"t": 600.5, "op": "step", "seconds": -3600},
                                                 {"t": 700.5, "op": "step", "seconds": 7200}],
                  duration=3600)
        self.assertEqual(rang(exp), [(1, "2026-03-02T08:05:00")])
        self.assertEqual(exp.missed, {})

    def test_kill_in_mid_second_keeps_what_rang(self):
        rows = [row(1, "每天", "8:01:00"), row(2, "每天", "8:01:00"), row(3, "每天", "8:01:00")]
        exp = run(local(2026, 3, 2, 8, 0), rows,
                  [{"t": 59.5, "op": "kill", "seconds": 30, "after_rings": 2}])
        x = local(2026, 3, 2, 8, 1)
        self.assertEqual({k: v["t"] for k, v in exp.rings.items()}, {(1, x): 60, (2, x): 60, (3, x): 90})

    def test_kill_in_mid_second_across_kinds_leaves_the_order_open(self):
        rows = [row(1, "每天", "8:01:00", kind="程序"), row(2, "每天", "8:01:00")]
        exp = run(local(2026, 3, 2, 8, 0), rows,
                  [{"t": 59.5, "op": "kill", "seconds": 600, "after_rings": 1}])
        x = local(2026, 3, 2, 8, 1)
        # either may ring before the kill; the other is listed on the late start
        self.assertTrue(exp.rings[(1, x)]["optional"])
        self.assertEqual(exp.missed, {})
        self.assertEqual(exp.missed_optional, {1: {x}, 2: {x}})

    def test_row_written_in_its_own_second_waits_for_the_next_day(self):
        exp = run(local(2026, 3, 2, 8, 0), [], [{"t": 60.5, "op": "add", "row": row(7, "每天", "8:01:00"),
                                                  "notice": "kind"}], duration=2 * model.DAY)
        self.assertEqual(rang(exp), [(7, "2026-03-03T08:01:00")])


class WakeFromSleep(unittest.TestCase):
    """Asleep from 8:00:10.5 for an hour, with a shutdown at 8:05 and a reminder at 8:20."""

    ROWS = [row(1, "每天", "8:05:00", kind="关机", content="30"), row(2, "每天", "8:20:00"),
            row(3, "每天", "8:21:00")]
    SLEEP = [{"t": 10.5, "op": "suspend", "seconds": 3600, "prepare": True}]

    def test_woken_for_the_reminder_not_the_shutdown(self):
        exp = run(local(2026, 3, 2, 8, 0), self.ROWS, self.SLEEP, wake=True)
        self.assertEqual(exp.missed, {1: {local(2026, 3, 2, 8, 5)}})
        self.assertEqual(exp.rings[(2, local(2026, 3, 2, 8, 20))]["t"], 1200)
        self.assertEqual(exp.rings[(3, local(2026, 3, 2, 8, 21))]["t"], 1260)

    def test_setting_off_sleeps_through(self):
        exp = run(local(2026, 3, 2, 8, 0), self.ROWS, self.SLEEP)
        self.assertEqual(exp.missed, {1: {local(2026, 3, 2, 8, 5)}, 2: {local(2026, 3, 2, 8, 20)},
                                      3: {local(2026, 3, 2, 8, 21)}})

    def test_a_work_day_row_skips_the_holiday(self):
        # asleep over 国庆 from the evening before: woken on the first work day after it
        rows = [row(1, "工作日", "8:30:00")]
        exp = run(local(2026, 9, 30, 21, 30), rows,
                  [{"t": 10.5, "op": "suspend", "seconds": 9 * model.DAY, "prepare": True}],
                  duration=10 * model.DAY, wake=True)
        self.assertEqual(rang(exp)[0], (1, "2026-10-08T08:30:00"))
        self.assertEqual(exp.missed, {})


class Generator(unittest.TestCase):
    def test_deterministic_and_well_formed(self):
        a, b = scenario.generate(5, 1), scenario.generate(5, 1)
        self.assertEqual(a, b)
        ids = [r["id"] for r in a["rows"]]
        self.assertEqual(len(ids), 1000)
        self.assertEqual(ids, sorted(set(ids)))
        ts = [e["t"] for e in a["events"]]
        self.assertEqual(ts, sorted(ts))
        self.assertTrue(all(t % 1 == 0.5 for t in ts))
        self.assertTrue(all(e["t"] < a["duration"] for e in a["events"]))


if __name__ == "__main__":
    unittest.main()
