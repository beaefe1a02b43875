"""What the agent must do for one scenario, worked out from the rules alone.

Local seconds are counted as "naive" seconds since 1970-01-01 00:00 local
time, so a local second X falls on date X // 86400 and time of day X % 86400.
Where the rules leave a second open (the second the agent starts in, the
second a clock set back lands in, the edge of the catch-up window, a row
cut off by a kill in mid-second), the expectation is marked optional: the
program may do either.
"""

import datetime as _dt
import os
import re

DAY = 86400
CATCH_UP = 300
LOOK_BACK = 31 * DAY
WAKE_LOOK_AHEAD = 14 * DAY  # a computer asleep longer is not woken for what comes after

ZONES = {
    "Asia/Shanghai": 8 * 3600,
    "Asia/Tokyo": 9 * 3600,
    "Asia/Kolkata": 5 * 3600 + 1800,
    "Asia/Urumqi": 6 * 3600,
    "UTC": 0,
}

KINDS = ("提醒", "程序", "关机", "倒计时")
WEEKDAY_CHARS = "一二三四五六日"  # Monday first, as date.weekday()
EPOCH = _dt.date(1970, 1, 1)
ASCII_SPACE = " \t\n\r\v\f"

SHIPPED_HOLIDAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "resources", "节假日安排.txt")

# the time as the agent writes it, H:mm:ss; a time text is compared as text
_TIME = re.compile(r"^(1?[0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9])$")
_DATE = re.compile(r"^(\d{4})([-/])(\d{1,2})\2(\d{1,2})$")
_MONTH_DAY = re.compile(r"^([1-9]|[12][0-9]|3[01])号$")
_DELAY = re.compile(r"^[+-]?\d+$")


def parse_time(text):
    """Seconds of the day of a stored time text, or None if it never matches."""
    m = _TIME.match(text)
    if not m:
        return None
    h, mi, s = (int(g) for g in m.groups())
    return h * 3600 + mi * 60 + s


def parse_date(text):
    m = _DATE.match(text.strip(ASCII_SPACE))
    if not m:
        return None
    try:
        return _dt.date(int(m.group(1)), int(m.group(3)), int(m.group(4)))
    except ValueError:
        return None


def delay_is_number(text):
    if not _DELAY.match(text):
        return False
    return -2**31 <= int(text) < 2**31


def parse_holidays(text):
    """date -> True (班, a work day) / False (休). Unreadable lines are skipped."""
    days = {}
    if not text:
        return days
    for line in text.splitlines():
        line = line.replace("\u3000", " ").strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split()
        if len(parts) < 2:
            continue
        d = parse_date(parts[0])
        if d is None or parts[1] not in ("休", "班"):
            continue
        days[d] = parts[1] == "班"
    return days


_shipped_cache = None


def shipped_holidays():
    global _shipped_cache
    if _shipped_cache is None:
        with open(SHIPPED_HOLIDAYS, encoding="utf-8") as f:
            _shipped_cache = parse_holidays(f.read())
    return _shipped_cache


def local_date(x):
    return EPOCH + _dt.timedelta(days=x // DAY)


def local_text(x):
    d = local_date(x)
    s = x % DAY
    return "%04d-%02d-%02dT%02d:%02d:%02d" % (d.year, d.month, d.day, s // 3600, s // 60 % 60, s % 60)


def parse_local_text(text):
    d = _dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S")
    return (d.date() - EPOCH).days * DAY + d.hour * 3600 + d.minute * 60 + d.second


class Row:
    """A row's texts as stored and what they mean to the agent."""

    def __init__(self, r):
        self.id = r["id"]
        self.kind = r.get("kind", "")
        self.weekday = r.get("weekday", "无")
        self.date_text = r.get("date", "无")
        self.time_text = r.get("time", "")
        self.content = r.get("content", "无")
        self.period = r.get("period", "无")
        self.tod = parse_time(self.time_text)
        self.date = None
        self.month_day = None
        if self.one_off():
            self.date = parse_date(self.date_text)
        if self.kind != "倒计时" and self.period == "每月":
            m = _MONTH_DAY.match(self.date_text)
            self.month_day = int(m.group(1)) if m else None

    def one_off(self):
        return self.kind == "倒计时" or self.period == "一次"

    def refused(self):
        """A shutdown whose delay is no number is never carried out."""
        return self.kind == "关机" and not delay_is_number(self.content)

    def can_fall_due_on(self, day, is_workday):
        if self.kind not in KINDS or self.tod is None:
            return False
        if self.kind == "倒计时" or self.period == "一次":
            return self.date is not None and self.date == day
        if self.period == "每天":
            return True
        if self.period == "每周":
            return self.weekday in WEEKDAY_CHARS and WEEKDAY_CHARS.index(self.weekday) == day.weekday()
        if self.period == "每月":
            return self.month_day is not None and self.month_day == day.day
        if self.period == "工作日":
            return is_workday(day)
        return False


class Expectation:
    def __init__(self):
        # (id, due local second) -> dict(t=steady moment, optional=bool, kind=...)
        self.rings = {}
        # id -> set of due seconds that must be listed / may be listed
        self.missed = {}
        self.missed_optional = {}
        self.missed_t = {}  # id -> steady moment of its first listing
        # id -> list of Row versions ever seen (to tell a wrong day from other faults)
        self.versions = {}
        self.deaths = []  # steady moments the agent died at (kills)
        self.settings_log = []  # (steady t, is_workday function) as settings changed
        self.wakes = []  # steady moments a sleep ended at for a plan

    def is_workday_at(self, t, day):
        f = None
        for t0, g in self.settings_log:
            if t0 > t:
                break
            f = g
        return f(day)

    def add_missed(self, rid, x, t, optional=False):
        (self.missed_optional if optional else self.missed).setdefault(rid, set()).add(x)
        self.missed_t.setdefault(rid, t)


class _Model:
    def __init__(self, sc):
        self.sc = sc
        self.exp = Expectation()
        self.zone_off = ZONES[sc["zone"]]
        self.steps = 0
        self.start = int(sc["start"])
        self.workdays = list(sc.get("workdays", [True] * 5 + [False] * 2))
        self.use_holidays = bool(sc.get("use_holidays", True))
        self.wake_from_sleep = bool(sc.get("wake_from_sleep", False))
        self.user_holidays = parse_holidays(sc.get("holidays"))
        self.table = {}
        self.by_tod = {}
        for r in sc.get("rows", []):
            self._put(Row(r))
        self.log_settings(0.0)
        self.running = False
        self.cut_second = None  # a second a kill cut short
        self.cut_ambiguous = False
        self.last = None  # last local second examined
        self.high = None  # latest local second ever examined
        self.fired = set()

    # -- clocks
    @property
    def d(self):
        """local second = floor(steady t + d)"""
        return self.start + self.steps + self.zone_off

    def local_second(self, t):
        return int((t + self.d) // 1)

    # -- table
    def _put(self, row):
        old = self.table.get(row.id)
        if old is not None:
            self._drop(row.id)
        self.table[row.id] = row
        self.exp.versions.setdefault(row.id, []).append(row)
        if row.tod is not None:
            self.by_tod.setdefault(row.tod, set()).add(row.id)

    def _drop(self, rid):
        row = self.table.pop(rid, None)
        if row is not None and row.tod is not None:
            self.by_tod[row.tod].discard(rid)

    def log_settings(self, t):
        wd, uh, user = list(self.workdays), self.use_holidays, dict(self.user_holidays)

        def f(day):
            if uh:
                if day in user:
                    return user[day]
                if day in shipped_holidays():
                    return shipped_holidays()[day]
            return bool(wd[day.weekday()])
        self.exp.settings_log.append((t, f))

    def is_workday(self, day):
        if self.use_holidays:
            if day in self.user_holidays:
                return self.user_holidays[day]
            ship = shipped_holidays()
            if day in ship:
                return ship[day]
        return bool(self.workdays[day.weekday()])

    def due_rows(self, x):
        ids = self.by_tod.get(x % DAY)
        if not ids:
            return []
        day = local_date(x)
        return [self.table[i] for i in sorted(ids) if self.table[i].can_fall_due_on(day, self.is_workday)]

    # -- the agent
    def ring_second(self, x, te, optional=False, limit=None):
        """Carry out the rows due in x at steady moment te; returns how many rang
        and, if limit is reached, stops right after that ring."""
        n = 0
        due = [r for r in self.due_rows(x) if (r.id, x) not in self.fired and not r.refused()]
        if limit is not None and limit < len(due) and len({r.kind for r in due}) > 1:
            # each kind keeps table order, but which kind goes first is open: a kill
            # in mid-second may leave any of these rows rung, caught up or listed
            self.cut_ambiguous = True
            for r in due:
                self.exp.add_missed(r.id, x, te, optional=True)
        for row in due:
            self.fired.add((row.id, x))
            self.exp.rings[(row.id, x)] = {"t": None if self.cut_ambiguous and limit is not None else te,
                                           "optional": optional or (self.cut_ambiguous and limit is not None),
                                           "kind": row.kind}
            if row.one_off():
                self._drop(row.id)
            n += 1
            if limit is not None and n >= limit:
                return n, True
        return n, False

    def advance_to(self, t_target, kill_after=None):
        """Examine the seconds the wall clock passes up to steady t_target.
        With kill_after, returns the steady moment of that many-th ring, or None."""
        if not self.running:
            return None
        end = self.local_second(t_target)
        count = 0
        d = self.d
        x = self.last + 1
        while x <= end:
            if (x % DAY) in self.by_tod and self.by_tod[x % DAY]:
                te = x - d
                limit = None if kill_after is None else kill_after - count
                n, hit = self.ring_second(x, te, limit=limit)
                count += n
                if hit:
                    self.last = x - 1
                    self.high = max(self.high, x - 1)
                    self.cut_second = x
                    return te
            x += 1
        if end > self.last:
            self.last = end
            self.high = max(self.high, end)
        return None

    def jump(self, t, first=False):
        """Local time now stands at t; deal with the seconds since the last examined."""
        l2 = self.local_second(t)
        l1 = self.last
        if l2 > l1:
            lo = max(l1 + 1, l2 - LOOK_BACK + 1)
            cut = self.cut_second
            self.cut_second = None
            for x in range(lo, l2 + 1):
                if not self.by_tod.get(x % DAY):
                    continue
                if x >= l2 - CATCH_UP + 1:
                    edge = x <= l2 - CATCH_UP + 2
                    either = x == cut and self.cut_ambiguous
                    optional = first or edge or x <= self.high or either
                    before = set(self.exp.rings)
                    self.ring_second(x, t, optional=optional)
                    if either:
                        for key in set(self.exp.rings) - before:
                            self.exp.rings[key]["t"] = None
                    if edge or x == cut:
                        for row in self.due_rows(x):
                            if (row.id, x) not in self.fired and not row.refused():
                                self.exp.add_missed(row.id, x, t, optional=True)
                elif x > self.high or x == cut:
                    optional = x >= l2 - CATCH_UP - 1 or x == cut or x <= l2 - LOOK_BACK + 2
                    for row in self.due_rows(x):
                        if (row.id, x) not in self.fired:
                            self.exp.add_missed(row.id, x, t, optional=optional)
            self.last = l2
            self.high = max(self.high, l2)
            self.cut_ambiguous = False
        elif l2 < l1:
            # set back: the second it lands in may count as passed or not
            self.last = l2 - 1
            self.ring_second(l2, t, optional=True)
            self.last = l2

    def run(self):
        sc = self.sc
        duration = float(sc["duration"])
        events = sorted(sc.get("events", []), key=lambda e: e["t"])
        # first start: nothing before it is due or missed
        x0 = self.local_second(0.5)
        self.last = x0 - 1
        self.high = x0 - 1
        self.running = True
        self.cut_second = None
        self.jump(0.5, first=True)
        i = 0
        while i < len(events):
            ev = events[i]
            t = float(ev["t"])
            if t >= duration:
                break
            op = ev["op"]
            if op == "kill" and int(ev.get("after_rings", 0)) >= 1:
                nxt = float(events[i + 1]["t"]) if i + 1 < len(events) else duration
                self.advance_to(t)
                td = self.advance_to(min(nxt, duration) - 1e-9, kill_after=int(ev["after_rings"]))
                if td is None:
                    td = min(nxt, duration)
                    self.advance_to(td)
                self.down(td, ev["seconds"], duration)
                i += 1
                continue
            self.advance_to(t)
            if op == "add":
                self._put(Row(ev["row"]))
            elif op == "edit":
                if ev["row"]["id"] in self.table:
                    self._put(Row(ev["row"]))
            elif op == "delete":
                self._drop(ev["id"])
            elif op == "notice":
                pass
            elif op == "step":
                self.steps += int(ev["seconds"])
                if self.running:
                    self.jump(t)
            elif op == "zone":
                self.zone_off = ZONES[ev["zone"]]
                if self.running:
                    self.jump(t)
            elif op == "holidays":
                self.user_holidays = parse_holidays(ev.get("text"))
                self.log_settings(t)
            elif op == "workdays":
                self.workdays = list(ev["days"])
                self.use_holidays = bool(ev["use_holidays"])
                self.log_settings(t)
            elif op == "suspend":
                s = float(ev["seconds"])
                woken = self.wake_moment(t, s) if self.running and self.wake_from_sleep else None
                if woken is not None:
                    s = woken - t
                    self.exp.wakes.append(woken)
                self.running = False
                if t + s < duration:
                    self.running = True
                    self.jump(t + s)
            elif op in ("kill", "quit"):
                self.down(t, ev["seconds"], duration)
            i += 1
        self.advance_to(duration)
        return self.exp

    def wake_moment(self, t, s):
        """With WakeFromSleep: the steady moment a sleep from t for s seconds ends at, woken for
        the first local second after t in which a reminder, countdown or launch row is due;
        None when none is due before the sleep would end anyway. Never for a shutdown row."""
        first = self.local_second(t) + 1
        last = min(self.local_second(t + s), first + WAKE_LOOK_AHEAD)
        for x in range(first, last + 1):
            if self.by_tod.get(x % DAY) and any(r.kind != "关机" for r in self.due_rows(x)):
                return x - self.d
        return None

    def down(self, td, seconds, duration):
        self.exp.deaths.append(td)
        self.running = False
        back = td + float(seconds)
        if back < duration:
            self.running = True
            self.jump(back)


def expect(scenario):
    return _Model(scenario).run()
