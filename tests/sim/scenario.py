"""Scenarios for the agent's simulation: a table, settings and a day's (or a
month's) worth of things that happen to a desktop, all from one seed."""

import calendar
import datetime as _dt
import random

from model import DAY, ZONES, WEEKDAY_CHARS, EPOCH, parse_time

ZONE_NAMES = sorted(ZONES)
# the eve of the spring festival, per year
SPRING_EVE = {2026: (2, 16), 2027: (2, 5), 2028: (1, 25)}
NOTICE_OF = {"提醒": "NewReminder", "程序": "NewLaunch", "关机": "NewShutdown", "倒计时": "NewCountdown"}
N_ROWS = 1000
GROUPS = 8  # sets of rows sharing one second, for kills in mid-second
GROUP_SIZE = 3


def _local_seconds(y, mo, d, h=0, mi=0, s=0):
    return (_dt.date(y, mo, d) - EPOCH).days * DAY + h * 3600 + mi * 60 + s


def _pick_start(rng):
    y = rng.choice((2026, 2027, 2028))
    kind = rng.choices(["newyear", "feb", "leap", "national", "spring", "monthend", "any"],
                       [3, 2, 2, 2, 2, 3, 2])[0]
    if kind == "newyear":
        y = rng.choice((2026, 2027))
        base = _local_seconds(y, 12, 31, 23, 50)
        return base + rng.randrange(-1800, 300)
    if kind == "feb":
        return _local_seconds(y, 2, 28, 22) + rng.randrange(0, 7200)
    if kind == "leap":
        return _local_seconds(2028, 2, 29, 0) + rng.randrange(-3600, 86400)
    if kind == "national":
        return _local_seconds(y, 9, 30, 20) + rng.randrange(0, 4 * 3600)
    if kind == "spring":
        mo, d = SPRING_EVE[y]
        return _local_seconds(y, mo, d, 21) + rng.randrange(0, 3 * 3600)
    if kind == "monthend":
        mo = rng.randrange(1, 13)
        last = calendar.monthrange(y, mo)[1]
        return _local_seconds(y, mo, last, 22) + rng.randrange(0, 2 * 3600)
    return _local_seconds(y, 1, 1) + rng.randrange(0, 365 * DAY)


def time_text(rng, tod, plain=False):
    h, m, s = tod // 3600, tod // 60 % 60, tod % 60
    t = "%d:%02d:%02d" % (h, m, s)
    if plain:
        return t
    r = rng.random()
    if r < 0.08:
        return " " + t
    if r < 0.14:
        return t + "  "
    if r < 0.16:
        return "\t" + t + " "
    if r < 0.19 and h < 10:
        return "0" + t
    if r < 0.20:
        return "%d:%d:%02d" % (h, m, s)  # no form the agent writes: never due
    return t


def date_text(rng, day, plain=False):
    t = "%d-%d-%d" % (day.year, day.month, day.day)
    if plain:
        return t
    r = rng.random()
    if r < 0.10:
        return "%d/%d/%d" % (day.year, day.month, day.day)
    if r < 0.18:
        return "%04d-%02d-%02d" % (day.year, day.month, day.day)
    if r < 0.25:
        return " " + t + " "
    if r < 0.27:
        return t + "\t"
    return t


class _Gen:
    def __init__(self, seed, days):
        self.rng = rng = random.Random(seed)
        self.seed = seed
        self.days = days
        self.duration = days * DAY
        self.zone = self.zone0 = rng.choice(ZONE_NAMES)
        local0 = _pick_start(rng)
        self.start = local0 - ZONES[self.zone]
        self.steps = 0
        self.high = 0  # latest local second passed so far
        self.next_id = 1
        self.rows = []
        self.group_tods = []
        self.group_ids = set()
        self.ids = []

    def d(self):
        return self.start + self.steps + ZONES[self.zone]

    def local(self, t):
        return int((t + self.d()) // 1)

    def _tod_free(self, tod):
        while tod in self.group_tods or tod == self.first_tod:
            tod = (tod + 1) % DAY
        return tod

    def _due_moment(self, around, spread):
        """A local second near `around` (local seconds), often shared with an
        earlier one, never a group's second."""
        rng = self.rng
        if self.recent and rng.random() < 0.2:
            return rng.choice(self.recent)
        x = around + int(rng.expovariate(1.0 / spread)) if spread else around
        x = (x // DAY) * DAY + self._tod_free(x % DAY)
        self.recent.append(x)
        if len(self.recent) > 40:
            self.recent.pop(0)
        return x

    def make_row(self, rid, x, kind=None, period=None):
        rng = self.rng
        kind = kind or rng.choices(["提醒", "程序", "关机", "倒计时"], [45, 20, 15, 20])[0]
        if kind == "倒计时":
            period = "无"
        else:
            period = period or rng.choices(["一次", "每天", "每周", "工作日", "每月"], [30, 20, 15, 20, 15])[0]
        day = EPOCH + _dt.timedelta(days=x // DAY)
        row = {"id": rid, "kind": kind, "weekday": "无", "date": "无",
               "time": time_text(rng, x % DAY), "path": "无", "content": "无", "period": period}
        if kind == "倒计时" or period == "一次":
            r = rng.random()
            if r < 0.02:
                row["date"] = "2028-2-29"
            elif r < 0.03:
                row["date"] = "%d-2-29" % rng.choice((2026, 2027))  # no such day
            else:
                row["date"] = date_text(rng, day)
        elif period == "每周":
            row["weekday"] = WEEKDAY_CHARS[day.weekday()] if rng.random() < 0.7 else rng.choice(WEEKDAY_CHARS)
            if rng.random() < 0.01:
                row["weekday"] = "无"
        elif period == "每月":
            r = rng.random()
            if r < 0.5:
                row["date"] = "%d号" % day.day
            elif r < 0.95:
                row["date"] = "%d号" % rng.choice((28, 29, 30, 31, 1))
            else:
                row["date"] = "%d" % day.day  # typed without 号: never due
        if kind in ("提醒", "倒计时"):
            row["path"] = "/usr/share/sounds/alarm%d.mp3" % rng.randrange(3)
            row["content"] = rng.choice(["该起床了，不然就迟到啦！", "收菜了，菜要给偷完了！", "开会", " 喝水 "])
        elif kind == "程序":
            row["path"] = rng.choice(["/usr/bin/true", "/home/u/文档/报表.xlsx", "/opt/app/run.sh"])
        elif kind == "关机":
            row["content"] = str(rng.choice((0, 5, 30, 60))) if rng.random() < 0.93 else \
                rng.choice(["abc", "", "三十", "30秒", "1e3"])
        return row

    def generate(self):
        rng = self.rng
        local0 = self.local(0)
        self.first_tod = local0 % DAY
        self.recent = []
        for g in range(GROUPS):
            tod = (local0 + 1200 + g * (DAY // GROUPS) + rng.randrange(0, 600)) % DAY
            self.group_tods.append(tod)
        for g, tod in enumerate(self.group_tods):
            for _ in range(GROUP_SIZE):
                row = self.make_row(self.next_id, tod, kind="提醒", period="每天")
                row["time"] = time_text(rng, tod, plain=True)
                self.rows.append(row)
                self.group_ids.add(self.next_id)
                self.next_id += 1
        midnights = [(local0 // DAY + k) * DAY for k in range(1, self.days + 1)]
        while len(self.rows) < N_ROWS:
            r = rng.random()
            if r < 0.40:
                x = self._due_moment(local0, 3 * 3600)
            elif r < 0.60:
                x = self._due_moment(rng.choice(midnights) - 1800, 1800)
            else:
                x = self._due_moment(local0 + rng.randrange(0, self.duration), 0)
            self.rows.append(self.make_row(self.next_id, x))
            self.next_id += 1
        self.ids = [r["id"] for r in self.rows if r["id"] not in self.group_ids]
        holidays0 = self.holiday_text(local0) if rng.random() < 0.5 else None
        events = self.make_events()
        return {
            "seed": self.seed,
            "start": self.start,
            "zone": self.zone0,
            "duration": self.duration,
            "workdays": [True] * 5 + [False] * 2 if rng.random() < 0.8 else
                        [rng.random() < 0.7 for _ in range(7)],
            "use_holidays": rng.random() < 0.8,
            "holidays": holidays0,
            "rows": self.rows,
            "events": events,
            # drawn last: the scenarios of the seeds before it stay as they were
            "wake_from_sleep": rng.random() < 0.5,
        }

    def holiday_text(self, around):
        rng = self.rng
        lines = ["# 我的节假日安排", ""]
        today = EPOCH + _dt.timedelta(days=around // DAY)
        for k in range(-1, 4):
            day = today + _dt.timedelta(days=k)
            if rng.random() < 0.6:
                # a 调休 as the State Council does it: weekends worked, weekdays off
                mark = "班" if day.weekday() >= 5 else "休"
                if rng.random() < 0.2:
                    mark = "休" if mark == "班" else "班"
                sep = "\u3000" if rng.random() < 0.2 else " "
                lines.append("%04d-%02d-%02d%s%s%s补" % (day.year, day.month, day.day, sep, mark, sep))
        return "\n".join(lines) + "\n"

    def soon_row(self, rid, t):
        x = self._due_moment(self.local(t) + 2, 1800)
        return self.make_row(rid, x)

    def notice_for(self, kind):
        rng = self.rng
        n = rng.choices(["kind", "wrong", "double", "refresh", "none"], [40, 15, 10, 20, 15])[0]
        return n

    def make_events(self):
        rng = self.rng
        ev = []
        t = 0.5 + rng.randrange(5, 60)
        per_day_first, per_day_later = 45, (8 if self.days > 1 else 45)
        while True:
            rate = per_day_first if t < DAY else per_day_later
            t += max(1, int(rng.expovariate(rate / DAY)))
            if t >= self.duration - 60:
                break
            self.high = max(self.high, self.local(t))
            op = rng.choices(
                ["add", "edit", "delete", "notice", "step_fwd", "step_back", "zone", "holidays",
                 "workdays", "suspend", "kill", "kill_k", "quit"],
                [14, 10, 6, 3, 6, 5, 3, 3, 3, 6, 3, 4, 3])[0]
            if op == "add":
                row = self.soon_row(self.next_id, t)
                self.next_id += 1
                self.ids.append(row["id"])
                ev.append({"t": t, "op": "add", "row": row, "notice": self.notice_for(row["kind"])})
            elif op == "edit":
                rid = rng.choice(self.ids)
                row = self.soon_row(rid, t)
                ev.append({"t": t, "op": "edit", "row": row, "notice": self.notice_for(row["kind"])})
            elif op == "delete":
                ev.append({"t": t, "op": "delete", "id": rng.choice(self.ids),
                           "notice": rng.choice(["refresh", "none", "kind"])})
            elif op == "notice":
                ev.append({"t": t, "op": "notice", "name": rng.choice(
                    ["NewReminder", "NewLaunch", "NewShutdown", "NewCountdown", "Refresh", "Settings"])})
            elif op == "step_fwd":
                s = rng.choice([rng.randrange(1, 300), rng.randrange(300, 7200), rng.randrange(DAY, 3 * DAY)])
                ev.append({"t": t, "op": "step", "seconds": s})
                self.steps += s
            elif op == "step_back":
                s = rng.choice([rng.randrange(1, 60), rng.randrange(60, 3600), rng.randrange(3600, 5 * 3600)])
                ev.append({"t": t, "op": "step", "seconds": -s})
                self.steps -= s
            elif op == "zone":
                z = rng.choice([z for z in ZONE_NAMES if z != self.zone])
                ev.append({"t": t, "op": "zone", "zone": z})
                self.zone = z
            elif op == "holidays":
                text = self.holiday_text(self.local(t)) if rng.random() < 0.8 else None
                ev.append({"t": t, "op": "holidays", "text": text, "notice": rng.random() < 0.5})
            elif op == "workdays":
                days = [True] * 5 + [False] * 2
                for k in rng.sample(range(7), rng.randrange(0, 3)):
                    days[k] = not days[k]
                ev.append({"t": t, "op": "workdays", "days": days, "use_holidays": rng.random() < 0.7,
                           "notice": rng.random() < 0.5})
            elif op == "suspend":
                s = rng.choice([rng.randrange(20, 300), rng.randrange(300, 4 * 3600),
                                rng.randrange(DAY // 2, 2 * DAY)])
                if t + s >= self.duration - 60:
                    continue
                ev.append({"t": t, "op": "suspend", "seconds": s, "prepare": rng.random() < 0.6})
                t += s
            elif op in ("kill", "quit"):
                s = rng.choice([rng.randrange(2, 300), rng.randrange(300, 3 * 3600)])
                if t + s >= self.duration - 60:
                    continue
                if op == "kill":
                    ev.append({"t": t, "op": "kill", "seconds": s, "after_rings": 0})
                else:
                    ev.append({"t": t, "op": "quit", "seconds": s})
                t += s
            elif op == "kill_k":
                # just before a group's second, so that the K rings are that group's
                # after a set back, a group's second may already have rung: look past all passed
                lc = max(t + self.d(), self.high) + 2
                x = int(lc + min((g - lc) % DAY for g in self.group_tods))
                tx = x - self.d()
                s = rng.choice([rng.randrange(2, 300), rng.randrange(300, 3 * 3600)])
                if tx + s >= self.duration - 60:
                    continue
                ev.append({"t": tx - 0.5, "op": "kill", "seconds": s, "after_rings": rng.choice((1, 2))})
                t = tx + s + 0.5
        return ev


def generate(seed, days=1):
    return _Gen(seed, days).generate()


if __name__ == "__main__":
    import json
    import sys
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    days = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    json.dump(generate(seed, days), sys.stdout, ensure_ascii=False, indent=1)
