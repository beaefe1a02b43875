/*
 * Checks, without widgets, how the settings page's values are read from and written to config.ini,
 * and how the stopwatch counts and formats time. Before each test function and each data row, init
 * removes config.ini from a temporary folder. Text is then written in GB18030 and read back
 * through SettingsFile. Data-driven rows compare whole SettingsPageValues, which the
 * QTest::toString specialisation prints on failure. Stopwatch tests drive a ManualClock, and one
 * test runs itself again inside a time namespace so that suspended time can be seen.
 */
#include "settings_file.h"
#include "settings_keys.h"
#include "settings_page_values.h"
#include "stopwatch.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

// Lets SettingsPageValues travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(SettingsPageValues)

namespace QTest {
// QCOMPARE prints this text for both sides when two SettingsPageValues differ. The work days
// appear as seven 0/1 digits in array order, Monday first, as the Workday rows below show.
template<> char* toString(const SettingsPageValues& v)
{
    QString days;
    for (bool day : v.workdays)
        days += day ? QLatin1Char('1') : QLatin1Char('0');
    // qstrdup gives the heap copy that QTest frees after printing it.
    return qstrdup(QStringLiteral("mode %1 period %2 ring '%3' days %4 keys %5 %6")
                       .arg(v.announceMode)
                       .arg(v.announcePeriod)
                       .arg(v.ringInterval, days)
                       .arg(v.hideHotKey)
                       .arg(v.speakHotKey)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// The settings page's values in config.ini and the stopwatch, without widgets.
class TestPageLogic : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    // In the file's own encoding, as the programs write it.
    void writeIni(const QString& text)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The Chinese keys of the Workday rows are encoded here as GB18030 bytes, not UTF-8.
        QStringEncoder encoder("GB18030");
        file.write(encoder.encode(text));
    }

    // The values read back when there is no config.ini, per the no file row. Most rows change only
    // a few fields of this.
    static SettingsPageValues defaults()
    {
        SettingsPageValues values;
        values.announceMode = 3;
        values.announcePeriod = 1;
        values.ringInterval = QStringLiteral("0");
        values.workdays.fill(true);
        values.hideHotKey = 16498;
        values.speakHotKey = 16500;
        return values;
    }

private slots:
    // QTest calls this before every test function and every data row, so each starts with no
    // config.ini; the no file row relies on it.
    void init() { QFile::remove(iniPath()); }

    void readingTheSettings_data()
    {
        QTest::addColumn<QString>("ini"); // empty: no file at all
        QTest::addColumn<SettingsPageValues>("expected");
        SettingsPageValues v = defaults();
        QTest::newRow("no file") << QString() << v;

        v = defaults();
        v.announceMode = 1;
        v.announcePeriod = 3;
        QTest::newRow("mode 1, period 3") << QString("[config]\nZhengDianBaoShi=1\nBaoShiZhouQi=3\n") << v;
        v.announceMode = 4;
        v.announcePeriod = 2;
        QTest::newRow("mode 4, period 2") << QString("[config]\nZhengDianBaoShi=4\nBaoShiZhouQi=2\n") << v;
        v.announceMode = 0;
        v.announcePeriod = 0;
        // Mode 5 and period 0 are outside what the reader accepts, so both fall to 0, meaning no
        // choice. The next three rows expect the same two zeros.
        QTest::newRow("out of range") << QString("[config]\nZhengDianBaoShi=5\nBaoShiZhouQi=0\n") << v;
        QTest::newRow("not numbers") << QString("[config]\nZhengDianBaoShi=abc\nBaoShiZhouQi=-1\n") << v;
        QTest::newRow("present but empty") << QString("[config]\nZhengDianBaoShi=\nBaoShiZhouQi=\n") << v;
        // Neither a 0x prefix nor a leading zero is taken here: 0x1 and 01 both read as 0.
        QTest::newRow("hexadecimal is no choice") << QString("[config]\nZhengDianBaoShi=0x1\nBaoShiZhouQi=01\n") << v;

        v = defaults();
        v.ringInterval = QStringLiteral("abc");
        QTest::newRow("ring interval as text") << QString("[config]\nNaoLingJianGe=abc\n") << v;
        // An empty NaoLingJianGe reads as an empty string, not as the default 0.
        v.ringInterval = QString();
        QTest::newRow("ring interval empty") << QString("[config]\nNaoLingJianGe=\n") << v;

        v = defaults();
        // Index 0 is Monday, so 星期四 is index 3 and the weekend is 5 and 6. Each of 0, empty and
        // yes gives false, 1 gives true, and days not in the file keep their default true.
        v.workdays = {true, true, true, false, true, false, false};
        QTest::newRow("work days: 0, empty, other text")
            << QString("[Workday]\n星期四=0\n星期六=\n星期日=yes\n星期一=1\n") << v;
        v = defaults();
        v.followHolidays = false;
        QTest::newRow("holidays off") << QString("[Workday]\n法定节假日=0\n") << v;
        v.followHolidays = true;
        QTest::newRow("holidays on") << QString("[Workday]\n法定节假日=1\n") << v;

        v = defaults();
        // Hot keys, unlike the mode, accept a 0x prefix: 0x4073 reads as 16499.
        v.hideHotKey = 0x4073;
        v.speakHotKey = 16498;
        QTest::newRow("hot keys in hex and decimal") << QString("[HotKey]\nYinCang=0x4073\nBaoShi=16498\n") << v;
        v.hideHotKey = 16498;
        v.speakHotKey = 16500;
        // A text key and an empty key fall back to the defaults 16498 and 16500.
        QTest::newRow("hot keys not numbers") << QString("[HotKey]\nYinCang=Ctrl+F3\nBaoShi=\n") << v;
        v.hideHotKey = 0x4072;
        QTest::newRow("0x4072 is 16498") << QString("[HotKey]\nYinCang=0x4072\n") << v;
    }

    void readingTheSettings()
    {
        QFETCH(QString, ini);
        QFETCH(SettingsPageValues, expected);
        if (!ini.isEmpty())
            writeIni(ini);
        QCOMPARE(SettingsValues::read(SettingsFile(iniPath())), expected);
    }

    void writingTheSettings_data()
    {
        QTest::addColumn<SettingsPageValues>("values");
        // Each entry has the form section/key=value, compared as text after the write.
        QTest::addColumn<QStringList>("expected"); // section/key=value read back as text

        SettingsPageValues v = defaults();
        v.announceMode = 2;
        v.announcePeriod = 3;
        v.ringInterval = QStringLiteral("45");
        v.workdays = {true, true, true, true, true, false, false};
        // 0x8073 is written in decimal, as 32883 in the expected list.
        v.hideHotKey = 0x8073;
        v.followHolidays = false;
        QTest::newRow("weekend off, 45 minutes, holidays off")
            << v << QStringList{"config/ZhengDianBaoShi=2", "config/BaoShiZhouQi=3",
                                "config/NaoLingJianGe=45",  "Workday/星期五=1",
                                "Workday/星期六=0",         "Workday/星期日=0",
                                "Workday/法定节假日=0",     "HotKey/YinCang=32883",
                                "HotKey/BaoShi=16500"};

        v = defaults();
        v.announceMode = 0;
        v.announcePeriod = 0;
        v.ringInterval = QStringLiteral("abc");
        // Mode and period 0 leave the 9 and 8 that writingTheSettings puts in the file beforehand.
        // The ring interval is written as given, even when it is no number.
        QTest::newRow("no choice keeps the stored mode and period")
            << v
            << QStringList{"config/ZhengDianBaoShi=9", "config/BaoShiZhouQi=8",
                           "config/NaoLingJianGe=abc", "Workday/星期一=1", "Workday/法定节假日=1"};
        v.ringInterval = QString();
        QTest::newRow("empty ring interval") << v << QStringList{"config/NaoLingJianGe="};
    }

    void writingTheSettings()
    {
        QFETCH(SettingsPageValues, values);
        QFETCH(QStringList, expected);
        // Every row starts from this file, so a mode or period that is not written reads back as 9
        // or 8.
        writeIni("[config]\nZhengDianBaoShi=9\nBaoShiZhouQi=8\n");
        SettingsFile settings(iniPath());
        QStringList atAutostart;
        // The callback stands for the autostart step and records what the file holds at that
        // moment.
        SettingsValues::write(settings, values, [&] {
            atAutostart << settings.readText(SettingKeys::kAnnouncePeriod)
                        << settings.readText(SettingKeys::workday(QStringLiteral("星期一")));
        });
        for (const QString& entry : expected) {
            // The part before = is split at / into section and key. The default <absent> makes a
            // missing key fail the compare instead of matching an empty value.
            const QString sectionKey = entry.section(QLatin1Char('='), 0, 0);
            QCOMPARE(settings.readText(sectionKey.section(QLatin1Char('/'), 0, 0),
                                       sectionKey.section(QLatin1Char('/'), 1), QStringLiteral("<absent>")),
                     entry.section(QLatin1Char('='), 1));
        }
        // The autostart step comes after the period and before the work days.
        QCOMPARE(atAutostart, (QStringList{values.announcePeriod ? QString::number(values.announcePeriod)
                                                                 : QStringLiteral("8"),
                                           QStringLiteral("1")}));
        // Work days and the holiday switch are also read back through read, so the write and the
        // read must agree on the Monday-first order.
        QCOMPARE(SettingsValues::read(settings).workdays, values.workdays);
        QCOMPARE(SettingsValues::read(settings).followHolidays, values.followHolidays);
    }

    void failedAutostartEndsTheSave()
    {
        SettingsFile settings(iniPath());
        SettingsPageValues values = defaults();
        values.announceMode = 4;
        values.ringInterval = QStringLiteral("7");
        // QVERIFY_THROWS_EXCEPTION expects the runtime_error thrown by the autostart callback to
        // come out of write.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 SettingsValues::write(settings, values, [] { throw std::runtime_error("refused"); }));
        // The mode, written before the autostart step, is in the file. The Monday key and the ring
        // interval 7 are not, so both are written after that step, and the exception stops them.
        QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), QStringLiteral("4"));
        QCOMPARE(settings.readText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("<absent>")),
                 QStringLiteral("<absent>"));
        QCOMPARE(settings.readText(SettingKeys::kRingInterval), QStringLiteral("0"));
    }

    void stopwatchDisplay_data()
    {
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("display");
        QTest::newRow("zero") << qint64(0) << "00:00:00:0";
        QTest::newRow("one tenth") << qint64(1) << "00:00:00:1";
        // Tenths are split as hours:minutes:seconds:tenth. 653 is 1 minute (600 tenths) plus 53
        // tenths, that is 5 seconds and 3 tenths.
        QTest::newRow("1 min 5.3 s") << qint64(653) << "00:01:05:3";
        QTest::newRow("last of an hour") << qint64(35999) << "00:59:59:9";
        QTest::newRow("one hour") << qint64(36000) << "01:00:00:0";
        QTest::newRow("last before 100 hours") << qint64(100 * 36000 - 1) << "99:59:59:9";
        // Hours keep at least two digits and widen past 99 instead of wrapping. In the next row,
        // the 345 tenths left after 12 minutes give 34 s and 5 tenths.
        QTest::newRow("100 hours widen") << qint64(100 * 36000) << "100:00:00:0";
        QTest::newRow("1234 hours") << qint64(1234 * 36000 + 12 * 600 + 345) << "1234:12:34:5";
    }

    void stopwatchDisplay()
    {
        QFETCH(qint64, tenths);
        QFETCH(QString, display);
        QCOMPARE(Stopwatch::displayText(tenths), display);
    }

    void stopwatchRunsOnTheSteadyClock()
    {
        // The clock starts one second before midnight, so the first advance crosses into the next
        // day.
        ManualClock clock(QDateTime(QDate(2011, 4, 3), QTime(23, 59, 59)));
        Stopwatch stopwatch(clock);
        QVERIFY(!stopwatch.isRunning());
        stopwatch.start();
        QCOMPARE(stopwatch.elapsedTenths(), 0);
        clock.advanceMs(2000); // past midnight
        QCOMPARE(Stopwatch::displayText(stopwatch.elapsedTenths()), QStringLiteral("00:00:02:0"));
        // The clock set back an hour, then forward a day: the stopwatch does not jump.
        clock.set(clock.now().addSecs(-3600));
        // Setting the wall time back an hour leaves the steady count at 2000 ms, which is 20
        // tenths.
        QCOMPARE(stopwatch.elapsedTenths(), 20);
        clock.set(clock.now().addDays(1));
        clock.advanceMs(99);
        // 2000 + 99 = 2099 ms is still 20 tenths; one more millisecond makes 2100 ms, 21 tenths.
        QCOMPARE(stopwatch.elapsedTenths(), 20); // truncated, not rounded
        clock.advanceMs(1);
        QCOMPARE(stopwatch.elapsedTenths(), 21);

        // A new start counts from zero: there is no resume.
        stopwatch.stop();
        QVERIFY(!stopwatch.isRunning());
        clock.advanceMs(5000);
        // The 5000 ms spent stopped are not counted, only the 400 ms since this start, 4 tenths.
        stopwatch.start();
        clock.advanceMs(400);
        QCOMPARE(stopwatch.elapsedTenths(), 4);
    }

    // Suspended time counts: a stopwatch left running over a night asleep shows the night.
    // Seen in a time namespace whose boot clock is a day ahead of the monotonic one, as it is
    // after a day asleep.
    void steadyCountIncludesSuspendedTime()
    {
        const auto bootMs = [] {
            timespec now{};
            clock_gettime(CLOCK_BOOTTIME, &now);
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
        };
        timespec monotonic{};
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        // A gap of less than an hour between the boot and monotonic clocks shows no suspend, so
        // the test runs itself again in a child process where the gap is made.
        if (bootMs() - qint64(monotonic.tv_sec) * 1000 < 3'600'000) {
            QProcess asleep;
            asleep.setProcessChannelMode(QProcess::MergedChannels);
            // unshare --time --boottime 86400 sets the child's boot clock a day ahead of its
            // monotonic clock. The child runs this same test function, where the gap of 86 400 000
            // ms passes the one-hour check and goes on to the measurement.
            asleep.start(QStringLiteral("unshare"),
                         {QStringLiteral("--time"), QStringLiteral("--boottime"), QStringLiteral("86400"),
                          QCoreApplication::applicationFilePath(), QString::fromLatin1(QTest::currentTestFunction())});
            QVERIFY(asleep.waitForFinished(60'000));
            const QString output = QString::fromLocal8Bit(asleep.readAll());
            // When unshare cannot make the namespace it prints its own name first; that case skips
            // instead of failing.
            if (output.startsWith(QStringLiteral("unshare:")))
                QSKIP(qPrintable(QStringLiteral("no time namespace to sleep in: ") + output.trimmed()));
            QVERIFY2(asleep.exitStatus() == QProcess::NormalExit && asleep.exitCode() == 0, qPrintable(output));
            return;
        }
        const SystemClock clock;
        const qint64 before = bootMs();
        const qint64 steady = clock.steadyMs();
        const qint64 after = bootMs();
        // steadyMs, read between two boot-clock readings, must lie between them. That shows the
        // steady clock includes suspended time.
        QVERIFY2(before <= steady && steady <= after,
                 qPrintable(QStringLiteral("%1 not within the boot clock's %2..%3").arg(steady).arg(before).arg(after)));
    }

    void lapsAreNumberedOnward()
    {
        ManualClock clock(QDateTime(QDate(2011, 4, 3), QTime(8, 0)));
        Stopwatch stopwatch(clock);
        // takeLap numbers from 1 and prefixes the text it is given. The count survives stop and
        // start, so the next lap is number 2.
        QCOMPARE(stopwatch.takeLap(QStringLiteral("00:01:05:3")), QStringLiteral("第1个记录00:01:05:3"));
        stopwatch.stop();
        stopwatch.start();
        QCOMPARE(stopwatch.takeLap(QStringLiteral("00:00:00:1")), QStringLiteral("第2个记录00:00:00:1"));
    }
};

// QTEST_GUILESS_MAIN runs these tests with a QCoreApplication and no widgets.
QTEST_GUILESS_MAIN(TestPageLogic)
#include "tst_page_logic.moc"
