// The platform our programs force, for the environments they meet.
#include "ci_skip.h"
#include "session_platform.h"

#include <QTest>

class TestSessionPlatform : public QObject
{
    Q_OBJECT

private slots:
    void forcedPlatform_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<QByteArrayList>("answeringDisplays");
        // An empty expectation means forcedPlatform returns no value and leaves the choice to Qt.
        QTest::addColumn<QByteArray>("expected"); // empty: Qt's own choice

        // Only ":1" answers the probe, so the rows with DISPLAY=:7 model an X display that nobody
        // serves.
        const QByteArrayList answering{":1"};
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=x11"} << answering
                                     << QByteArray();
        QTest::newRow("no session at all") << QStringList{} << answering << QByteArray();
        // Wayland is recognised by WAYLAND_DISPLAY or by XDG_SESSION_TYPE=wayland; when an X
        // display also answers, xcb is forced.
        QTest::newRow("Wayland display with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << answering << QByteArray("xcb");
        QTest::newRow("Wayland session type with XWayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << answering << QByteArray("xcb");
        QTest::newRow("Wayland without X display")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"} << answering
            << QByteArray("wayland");
        QTest::newRow("Wayland with an empty X display")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="} << answering << QByteArray("wayland");
        QTest::newRow("Wayland with an X display that does not answer")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:7"} << answering << QByteArray("wayland");
        // A non-empty QT_QPA_PLATFORM set by the user wins, so nothing is forced; the last row
        // shows that an empty one counts as unset.
        QTest::newRow("the user's platform under Wayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "QT_QPA_PLATFORM=wayland"} << answering
            << QByteArray();
        QTest::newRow("the user's platform without X")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=offscreen"} << answering << QByteArray();
        QTest::newRow("an empty platform is no choice")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "QT_QPA_PLATFORM="} << answering
            << QByteArray("xcb");
    }

    void forcedPlatform()
    {
        QFETCH(QStringList, variables);
        QFETCH(QByteArrayList, answeringDisplays);
        QFETCH(QByteArray, expected);

        QProcessEnvironment environment;
        for (const QString& variable : variables) {
            // The split is at the first '=', so a value may itself hold '=' and "DISPLAY=" yields
            // an empty value.
            const qsizetype equals = variable.indexOf(QLatin1Char('='));
            environment.insert(variable.left(equals), variable.mid(equals + 1));
        }
        // Records every display the probe is asked about, for the check below.
        QByteArrayList asked;
        const auto platform = SessionPlatform::forcedPlatform(
            environment, [&](const QByteArray& display) {
                asked << display;
                return answeringDisplays.contains(display);
            });
        // value_or turns an empty optional into an empty array so it can match the table.
        QCOMPARE(platform.value_or(QByteArray()), expected);
        // Only the session's own display is asked, and only where the answer matters.
        for (const QByteArray& display : asked)
            QCOMPARE(display, environment.value(QStringLiteral("DISPLAY")).toLocal8Bit());
    }

    // A real server: the one the test runs under answers, a display nobody serves does not.
    void xServerAnswers()
    {
        const QByteArray display = qgetenv("DISPLAY");
        // Skips the test, or fails it under CI, when no X display is set.
        if (display.isEmpty())
            SKIP_OR_FAIL_UNDER_CI("needs an X server (run under tools/run-tests.sh)");
        QVERIFY(SessionPlatform::xServerAnswers(display));
        QVERIFY(!SessionPlatform::xServerAnswers(":4093"));
    }
};

QTEST_GUILESS_MAIN(TestSessionPlatform)
#include "tst_session_platform.moc"
