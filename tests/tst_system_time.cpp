/*
 * Tests TimedatedTimeSetter against a fake timedated script started on a private system bus. Each
 * test starts the fake in a mode named by words such as accept, refuse, +ntp-off, +busy, +slow and
 * +stuck. Afterwards the test inspects the fake's log of calls: SetNTP followed by its arguments,
 * SetTime followed by microseconds and flags, and "time set" when the fake applied a time.
 * setAndWait runs one setting and returns the text sent with finished; an empty text means the
 * time was set. methods and setTimeCalls reduce the log to what a test compares. cleanup stops the
 * fake after every test, so each test starts fresh and the last one finds no service at all.
 */
#include "fake_timedated.h"
#include "private_system_bus.h"
#include "system_time.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Setting the clock against a stand-in timedated on a private system bus; the real one is
// never reached.
class TestSystemTime : public QObject
{
    Q_OBJECT

    PrivateSystemBus m_bus;

    QStringList calls() const { return m_bus.calls(); }

    void startTimedated(const QString& mode)
    {
        // The mode chooses how the fake answers: accepting or refusing, starting with
        // synchronisation off, staying busy, or being slow or stuck.
        QVERIFY(m_bus.startService(QStringLiteral(YUESHI_TESTS_DIR "/e2e/fake_timedated.py"), mode));
    }

    // The calls by method and first argument, each run of refused tries of SetTime as one.
    static QStringList methods(const QStringList& calls)
    {
        // For example, "SetNTP False True", two "SetTime …" entries, "time set" and "SetNTP True
        // True" become SetNTP False, SetTime, time set and SetNTP True.
        QStringList made;
        for (const QString& call : calls) {
            QString method = call;
            if (call.startsWith(QLatin1String("SetNTP ")))
                method = call.section(QLatin1Char(' '), 0, 1);
            else if (call.startsWith(QLatin1String("SetTime ")))
                method = QStringLiteral("SetTime");
            // Merges a SetTime that follows a SetTime, so several retries count as one; any other
            // repeated entry is kept.
            if (made.isEmpty() || made.last() != method || method != QLatin1String("SetTime"))
                made << method;
        }
        return made;
    }

    static QStringList setTimeCalls(const QStringList& calls)
    {
        // The pattern is anchored, so only entries that begin with SetTime and a space are kept.
        return calls.filter(QRegularExpression(QStringLiteral("^SetTime ")));
    }

    static QVariant synchronisationNow() { return settledSynchronisation(); }

    static QString setAndWait(SystemTimeSetter& setter, const QDateTime& time, const QElapsedTimer& since)
    {
        QSignalSpy finished(&setter, &SystemTimeSetter::finished);
        setter.setTime(time, since);
        // finished may already have been emitted inside setTime, so the test waits only when the
        // spy is empty; the 20 s bound turns a hang into "no answer".
        if (finished.isEmpty() && !finished.wait(20000))
            return QStringLiteral("no answer");
        return finished.first().first().toString();
    }

    QString setAndWait(const QDateTime& time, const QElapsedTimer& since)
    {
        // The 2020 floor lies before every network time used in these tests except the rows that
        // test the floor itself.
        TimedatedTimeSetter setter(kEarliest);
        return setAndWait(setter, time, since);
    }

    const QDateTime kEarliest{QDate(2020, 1, 1), QTime(0, 0), Qt::UTC};

private slots:
    void initTestCase() { QVERIFY(m_bus.start()); }

    void cleanup() { m_bus.stopService(); }

    void synchronisationOffThenTimeSet()
    {
        startTimedated(QStringLiteral("accept"));
        const QDateTime network(QDate(2026, 12, 14), QTime(8, 0, 30));
        QElapsedTimer since;
        since.start();
        // An empty result means the time was set.
        QCOMPARE(setAndWait(network, since), QString());

        const QStringList made = calls();
        // Synchronisation is switched off before anything else is called.
        QCOMPARE(made.value(0), QStringLiteral("SetNTP False True"));
        const QStringList setTime = setTimeCalls(made).value(0).split(QLatin1Char(' '));
        QCOMPARE(setTime.value(0), QStringLiteral("SetTime"));
        // The two flags after the microseconds value.
        QCOMPARE(setTime.mid(2), (QStringList{QStringLiteral("False"), QStringLiteral("True")}));
        // Microseconds since 1970 UTC: the network time, carried forward by the time the
        // calls took.
        const qint64 usec = setTime.value(1).toLongLong();
        // The setter adds the time passed since `since` to the network time. For example, 120 ms
        // elapsed allows a value from target up to target plus 120000 µs.
        const qint64 target = network.toMSecsSinceEpoch() * 1000;
        QVERIFY(usec >= target);
        QVERIFY(usec <= target + since.nsecsElapsed() / 1000);
    }

    // Automatic synchronisation is the user's: whatever the outcome, it ends as it was.
    void synchronisationPutBackAsItWas_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("expected"); // methods called, refused tries as one
        QTest::addColumn<int>("tries");            // of SetTime, at least
        QTest::addColumn<QString>("error");        // part of the report; empty: set
        QTest::addColumn<bool>("on");
        const QString off = QStringLiteral("SetNTP False");
        const QString back = QStringLiteral("SetNTP True");
        const QString setTime = QStringLiteral("SetTime");
        const QString set = QStringLiteral("time set");
        // With synchronisation on beforehand, it is switched off around SetTime and then back on.
        // When it was off beforehand, SetNTP is never called.
        QTest::newRow("on before, set") << "accept" << QStringList{off, setTime, set, back} << 1 << QString() << true;
        QTest::newRow("off before, set") << "accept+ntp-off" << QStringList{setTime, set} << 1 << QString() << false;
        // A refusal ends with no "time set" entry, and the error must contain the given text.
        QTest::newRow("on before, refused") << "refuse" << QStringList{off, setTime, back} << 1 << "权限" << true;
        QTest::newRow("off before, refused") << "refuse+ntp-off" << QStringList{setTime} << 1 << "权限" << false;
        // Timedated still stopping the synchronisation service when SetTime first comes.
        QTest::newRow("still stopping, set on a later try")
            << "accept+busy" << QStringList{off, setTime, set, back} << 2 << QString() << true;
    }

    void synchronisationPutBackAsItWas()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, expected);
        QFETCH(int, tries);
        QFETCH(QString, error);
        QFETCH(bool, on);
        startTimedated(mode);
        QElapsedTimer since;
        since.start();
        // The current time lies well past the 2020 floor, so the floor never refuses it.
        const QDateTime network = QDateTime::currentDateTime();
        const QString result = setAndWait(network, since);
        if (error.isEmpty())
            QCOMPARE(result, QString());
        else
            QVERIFY2(result.contains(error), qPrintable(result));
        const QStringList made = calls();
        QCOMPARE(methods(made), expected);
        const QStringList setTimes = setTimeCalls(made);
        QVERIFY2(setTimes.size() >= tries, qPrintable(made.join(QLatin1Char('|'))));
        // Each try carries the time forward by the wait before it.
        const qint64 first = setTimes.first().section(QLatin1Char(' '), 1, 1).toLongLong();
        const qint64 last = setTimes.last().section(QLatin1Char(' '), 1, 1).toLongLong();
        // For example, with three tries the last value must be at least twice kRetryIntervalMs
        // later, in microseconds, than the first.
        QVERIFY(last - first >= qint64(setTimes.size() - 1) * TimedatedTimeSetter::kRetryIntervalMs * 1000);
        // Synchronisation ends as it began, whatever the outcome.
        QCOMPARE(synchronisationNow(), QVariant(on));
    }

    // The time protocol is unauthenticated: a time before this program existed is no time.
    void answerBeforeTheBuildDateSetsNothing_data()
    {
        QTest::addColumn<QDateTime>("earliest"); // invalid: the build date
        QTest::addColumn<QDateTime>("network");
        QTest::newRow("before the given day")
            << kEarliest << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("RFC 868's zero") << kEarliest << QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        // One day before the build date, at noon UTC, checked by a setter that uses its default
        // floor.
        QTest::newRow("the day before the build")
            << QDateTime() << QDateTime(TimedatedTimeSetter::buildDate().addDays(-1), QTime(12, 0), Qt::UTC);
    }

    void answerBeforeTheBuildDateSetsNothing()
    {
        QFETCH(QDateTime, earliest);
        QFETCH(QDateTime, network);
        QVERIFY(TimedatedTimeSetter::buildDate().isValid());
        // A valid build date that is not in the future keeps the third row meaningful.
        QVERIFY(TimedatedTimeSetter::buildDate() <= QDate::currentDate());
        startTimedated(QStringLiteral("accept"));
        std::unique_ptr<TimedatedTimeSetter> setter =
            earliest.isValid() ? std::make_unique<TimedatedTimeSetter>(earliest) : std::make_unique<TimedatedTimeSetter>();
        QElapsedTimer since;
        since.start();
        const QString error = setAndWait(*setter, network, since);
        QVERIFY2(error.contains(QStringLiteral("构建日期")), qPrintable(error));
        // The refusal comes before any call to timedated, so the log stays empty and
        // synchronisation stays on.
        QCOMPARE(calls(), QStringList());
        QCOMPARE(synchronisationNow(), QVariant(true));
    }

    // Destroyed half-way, as when the agent ends during the authorisation prompt or while
    // timedated still stops its synchronisation: the synchronisation is on again before the
    // destructor returns.
    void destroyedHalfWayPutsSynchronisationBack_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("destroyedAfter"); // the start of the last call logged
        QTest::newRow("switch-off awaiting its prompt") << "accept+slow"
                                                        << "SetNTP False";
        QTest::newRow("SetTime refused, to be tried again") << "accept+stuck"
                                                            << "SetTime";
    }

    void destroyedHalfWayPutsSynchronisationBack()
    {
        QFETCH(QString, mode);
        QFETCH(QString, destroyedAfter);
        startTimedated(mode);
        auto setter = std::make_unique<TimedatedTimeSetter>(kEarliest);
        QSignalSpy finished(setter.get(), &SystemTimeSetter::finished);
        QElapsedTimer since;
        since.start();
        setter->setTime(QDateTime::currentDateTime(), since);
        // Waits until the last logged call shows that the setter is part-way through its work.
        QTRY_VERIFY(!calls().isEmpty() && calls().constLast().startsWith(destroyedAfter));
        QVERIFY(finished.isEmpty());
        QVERIFY(setter->isBusy());
        setter.reset();
        // This is checked right after reset, without waiting, so the destructor must have switched
        // synchronisation back on before it returned.
        QCOMPARE(methods(calls()).constLast(), QStringLiteral("SetNTP True"));
        QCOMPARE(synchronisationNow(), QVariant(true));
    }

    void missingServiceIsReported()
    {
        QElapsedTimer since;
        since.start();
        // No fake is started, and cleanup stopped the previous one, so no timedated is on the bus.
        const QString error = setAndWait(QDateTime::currentDateTime(), since);
        QVERIFY2(error.contains(QStringLiteral("不可用")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSystemTime)
#include "tst_system_time.moc"
