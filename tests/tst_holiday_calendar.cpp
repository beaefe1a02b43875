#include "holiday_calendar.h"
#include "holiday_import.h"
#include "settings_file.h"
#include "settings_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHolidayCalendar : public QObject
{
    Q_OBJECT
    QTemporaryDir m_programs;
    QTemporaryDir m_data;

  private slots:
    void init()
    {
        QFile::remove(QDir(m_programs.path()).filePath(HolidayCalendar::kShippedFileName));
        QFile::remove(QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName));
        QFile::remove(QDir(m_data.path()).filePath(QStringLiteral("config.ini")));
        // The table that ships, as the build copies it.
        QVERIFY(QFile::copy(QStringLiteral(YUESHI_SHIPPED_CALENDAR),
                            QDir(m_programs.path()).filePath(HolidayCalendar::kShippedFileName)));
    }

    void workdayRule_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("followCalendar");
        QTest::addColumn<bool>("workday");

        const struct
        {
            const char* name;
            QDate date;
            bool whenOn;
            bool whenOff;
        } cases[] = {
            {"国庆 holiday on a Thursday", QDate(2026, 10, 1), false, true},
            {"make-up Saturday", QDate(2026, 10, 10), true, false},
            {"make-up Sunday", QDate(2026, 9, 20), true, false},
            {"ordinary Wednesday", QDate(2026, 10, 14), true, true},
            {"ordinary Saturday", QDate(2026, 10, 17), false, false},
            {"春节 2024 on a Monday", QDate(2024, 2, 12), false, true},
            {"make-up Sunday 2025", QDate(2025, 1, 26), true, false},
            {"year not covered, weekday", QDate(2031, 10, 1), true, true},
            {"year not covered, Saturday", QDate(2031, 10, 4), false, false},
            // The user's file turns these around.
            {"user holiday over an ordinary day", QDate(2026, 12, 14), false, true},
            {"user work day over a shipped holiday", QDate(2026, 10, 8), true, true},
        };
        for (const auto& c : cases) {
            QTest::addRow("%s, on", c.name) << c.date << true << c.whenOn;
            QTest::addRow("%s, off", c.name) << c.date << false << c.whenOff;
        }
    }

    // Saturday and Sunday unticked, the other boxes ticked.
    void workdayRule()
    {
        QFETCH(QDate, date);
        QFETCH(bool, followCalendar);
        QFETCH(bool, workday);

        writeFile(QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName),
                  "# 公司另行安排\n2026-12-14 休 公司年假\n2026-10-8 班\n");
        SettingsFile settings(QDir(m_data.path()).filePath(QStringLiteral("config.ini")),
                              m_programs.path());
        settings.writeText(SettingKeys::workday(QStringLiteral("星期六")), QStringLiteral("0"));
        settings.writeText(SettingKeys::workday(QStringLiteral("星期日")), QStringLiteral("0"));
        if (!followCalendar)
            settings.writeText(SettingKeys::kFollowHolidays, QStringLiteral("0"));

        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QCOMPARE(Workdays::isWorkday(date, settings, calendar), workday);
    }

    void absentSwitchFollowsCalendar()
    {
        SettingsFile settings(QDir(m_data.path()).filePath(QStringLiteral("config.ini")),
                              m_programs.path());
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QVERIFY(!Workdays::isWorkday(QDate(2026, 10, 1), settings, calendar));
        settings.writeText(SettingKeys::kFollowHolidays, QStringLiteral("1"));
        QVERIFY(!Workdays::isWorkday(QDate(2026, 10, 1), settings, calendar));
    }

    void parseSkipsWhatIsNoDay()
    {
        const HolidayCalendar calendar = HolidayCalendar::parse(
            QStringLiteral("\uFEFF# 注释\r\n2026-10-01 休 国庆 # 行尾注释\r\n\r\n2026-02-30 "
                           "休\n2026-10-10 上班\n明天 休\n"
                           "  2026-9-20\t班\t国庆\n"));
        QCOMPARE(calendar.size(), 2);
        QCOMPARE(calendar.skippedLines(), 3);
        QCOMPARE(calendar.dayOn(QDate(2026, 10, 1)),
                 (HolidayCalendar::Day{HolidayCalendar::Mark::Holiday, QStringLiteral("国庆")}));
        QCOMPARE(calendar.dayOn(QDate(2026, 9, 20))->mark, HolidayCalendar::Mark::Workday);
        // Written out and read back, nothing changes.
        QCOMPARE(HolidayCalendar::parse(calendar.toText(QStringLiteral("# x\n"))), calendar);
    }

    void shippedTableCoversTheAnnouncedYears()
    {
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QCOMPARE(calendar.skippedLines(), 0);
        QCOMPARE(calendar.coveredYears(), (QList<int>{2024, 2025, 2026}));
        // Each year's 国庆 week: 2024-10-01…07, 2025-10-01…08, 2026-10-01…07.
        for (const QDate& first : {QDate(2024, 10, 1), QDate(2025, 10, 1), QDate(2026, 10, 1)})
            QCOMPARE(calendar.dayOn(first)->mark, HolidayCalendar::Mark::Holiday);
        QCOMPARE(calendar.dayOn(QDate(2025, 10, 8))->mark, HolidayCalendar::Mark::Holiday);
        QVERIFY(!calendar.dayOn(QDate(2026, 10, 8)));
    }

    void coverage_data()
    {
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<int>("thisYear");
        QTest::addColumn<QString>("text");
        QTest::newRow("all there")
            << QList<int>{2024, 2025, 2026} << 2025 << "已收录 2024—2026 年的节假日安排";
        QTest::newRow("next year missing")
            << QList<int>{2024, 2025, 2026} << 2026
            << "已收录 2024—2026 年的节假日安排；缺少 2027 "
               "年的安排，这些日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("gap, both missing")
            << QList<int>{2024, 2026} << 2030
            << "已收录 2024、2026 年的节假日安排；缺少 2030、2031 "
               "年的安排，这些日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("none") << QList<int>{} << 2026
                              << "尚未收录任何年份的节假日安排，工作日按勾选的星期计算。";
    }

    void coverage()
    {
        QFETCH(QList<int>, years);
        QFETCH(int, thisYear);
        QFETCH(QString, text);
        QCOMPARE(Workdays::coverageText(years, thisYear), text);
    }

    void icsOfBothConventions()
    {
        const HolidayImport::Result result = HolidayImport::parseIcs(
            readFile(QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics")));
        QVERIFY(result.isCalendar);
        // 国庆 7 days (DTEND exclusive), 2 make-up days, 元旦 2 days, 1 make-up day without DTEND.
        QCOMPARE(result.holidays, 9);
        QCOMPARE(result.workdays, 3);
        // 情人节 is neither; 开会(休) is not all day.
        QCOMPARE(result.skippedEvents, 2);
        QCOMPARE(result.days.dayOn(QDate(2027, 10, 7)),
                 (HolidayCalendar::Day{HolidayCalendar::Mark::Holiday, QStringLiteral("国庆节")}));
        QVERIFY(!result.days.dayOn(QDate(2027, 10, 8)));
        QCOMPARE(result.days.dayOn(QDate(2027, 9, 26))->mark, HolidayCalendar::Mark::Workday);
        QCOMPARE(result.days.dayOn(QDate(2027, 1, 2))->mark, HolidayCalendar::Mark::Holiday);
        QVERIFY(!result.days.dayOn(QDate(2027, 1, 3)));
        QCOMPARE(result.days.dayOn(QDate(2027, 2, 9))->mark, HolidayCalendar::Mark::Workday);
        QVERIFY(!result.days.dayOn(QDate(2027, 2, 14)));
    }

    void importMergesIntoTheUsersFile()
    {
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        writeFile(userFile, "# 我自己记的\n2027-10-03 班 公司值班\n2027-12-31 休 公司年假\n");
        const HolidayImport::Outcome outcome = HolidayImport::importInto(
            QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics"), userFile);
        QVERIFY(outcome.imported);
        QCOMPARE(outcome.message,
                 QStringLiteral("已导入 12 天（休 9 天，班 3 天），跳过 2 个无法识别的事件。"));

        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QCOMPARE(calendar.dayOn(QDate(2027, 10, 3))->mark, HolidayCalendar::Mark::Holiday);
        QCOMPARE(calendar.dayOn(QDate(2027, 12, 31))->name, QStringLiteral("公司年假"));
        QCOMPARE(calendar.coveredYears(), (QList<int>{2024, 2025, 2026, 2027}));
        QCOMPARE(HolidayCalendar::readFile(userFile).skippedLines(), 0);
        // The user's own comment stays; the line of a date the import brought goes.
        const QString text = QString::fromUtf8(readFile(userFile));
        QVERIFY(text.startsWith(QStringLiteral("# 我自己记的\n")));
        QVERIFY(!text.contains(QStringLiteral("公司值班")));
        QVERIFY(text.contains(QStringLiteral("# 导入自“holidays.ics”\n")));
    }

    void notICalendarChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("2027-10-01 休 国庆\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
        QTest::newRow("vCard") << QByteArray(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nEND:VCARD\r\n");
    }

    void notICalendarChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        const QString ics = QDir(m_data.path()).filePath(QStringLiteral("假.ics"));
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        writeFile(ics, bytes);
        writeFile(userFile, "# 我的\n2027-10-03 班\n");

        const HolidayImport::Outcome outcome = HolidayImport::importInto(ics, userFile);
        QVERIFY(!outcome.imported);
        QCOMPARE(outcome.message,
                 QStringLiteral("“假.ics”不是 iCalendar 日历文件（.ics），没有导入任何日期。"));
        QCOMPARE(readFile(userFile), QByteArray("# 我的\n2027-10-03 班\n"));
    }
};

QTEST_GUILESS_MAIN(TestHolidayCalendar)
#include "tst_holiday_calendar.moc"
