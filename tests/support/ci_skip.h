#pragma once

#include <QTest>

// Skips a test whose surroundings lack what it needs (a session bus, an X server), as on a
// developer's machine. Under CI (CI=true), which runs every test with everything
// tools/install-deps.sh installs, the lack is a failure: a skip there would hide it.
#define SKIP_OR_FAIL_UNDER_CI(reason)                                                              \
    do {                                                                                           \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                                   \
            QFAIL(reason " (under CI, where nothing may be skipped)");                             \
        QSKIP(reason);                                                                             \
    } while (false)
