"""yueshi started with no agent running starts exactly one agent; a second yueshi leaves it at one."""

import sys

from e2e_support import *

folder = copy_dist(sys.argv[1])
starts_log = os.path.join(folder, "starts.log")
AGENT = log_starts(folder, "yueshi_jk", starts_log)
check(not name_has_owner(AGENT_NAME), "an agent already runs on this session bus")
env = dict(os.environ, QT_QPA_PLATFORM="xcb")
first = start(folder, "yueshi", env=env, log_name="first")
second = None
try:
    check(wait_for(lambda: name_has_owner(AGENT_NAME), 15), "yueshi did not start the agent")
    check(wait_for(lambda: window_ids("悦时电脑闹钟 6.4.1"), 15), "the main window did not show")
    check(wait_for(lambda: len(live_pids(folder, AGENT)) == 1, 5), "not exactly one agent")
    (first_agent, _), = logged_starts(starts_log, "yueshi_jk")

    second = start(folder, "yueshi", env=env, log_name="second")
    check(wait_for(lambda: len(window_ids("悦时电脑闹钟 6.4.1")) == 2, 15), "the second window did not show")
    # The agent the second start launched ends by itself.
    check(wait_for(lambda: len(logged_starts(starts_log, "yueshi_jk")) == 2, 10),
          "the second yueshi started no agent")
    starts = logged_starts(starts_log, "yueshi_jk")
    check(wait_for(lambda: starts[1][0] not in live_pids(folder, AGENT), 10), "a second agent kept running")
    check(live_pids(folder, AGENT) == [first_agent], "the first agent did not keep running alone")
    check(first.poll() is None and second.poll() is None, "a configuration program ended")
finally:
    stop(first)
    if second:
        stop(second)
    stop_pids(live_pids(folder, AGENT))
print("1 passed, 0 failed")
