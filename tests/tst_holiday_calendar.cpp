/*
 * Tests the holiday calendar in three layers. HolidayCalendar reads day lists of a date, a 休 or 班
 * mark and an optional name. Workdays decides whether a date is worked from the ticked weekdays,
 * the follow-holidays switch and the calendar, and words the coverage summary. HolidayImport turns
 * iCalendar events into such lines and merges them into the user's file. init gives each test a
 * fresh copy of the shipped table in m_programs and removes the user file and config.ini from
 * m_data, so no test depends on another's files.
 */
#include "holiday_calendar.h"
#include "holiday_import.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Truncates, so a shorter file written over a longer one leaves no old tail behind. The QFile
// closes and flushes when it leaves scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A calendar of the given VEVENT bodies, each "DTSTART…\r\nSUMMARY:…".
QByteArray ics(const QList<QByteArray>& events)
{
    // The lines this helper writes end in CRLF, as iCalendar lines do.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//holidays//CN\r\n";
    // Numbered from 1, so each event in one calendar gets a UID of its own.
    int uid = 0;
    for (const QByteArray& event : events) {
        // A body must not end with CRLF, since one is added before END:VEVENT. It may hold several
        // properties joined by CRLF.
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(++uid) + "\r\n" + event +
                "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Gives the bytes an editor saving in GB18030 would write, for user files that are not UTF-8.
QByteArray gb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

using Skips = QList<int>; // per HolidayImport::Skip

// Copies the per-reason counts into a list, so QCOMPARE prints both sides when they differ.
Skips skipsOf(const HolidayImport::Result& result)
{
    return Skips(result.skipped.begin(), result.skipped.end());
}

Skips oneSkip(HolidayImport::Skip reason)
{
    // All Count slots are zero except the given reason, which is set to 1: the counts one skipped
    // event leaves behind.
    Skips skips(int(HolidayImport::Skip::Count), 0);
    skips[int(reason)] = 1;
    return skips;
}

} // namespace

// m_programs serves as the program directory holding the shipped table, and m_data as the user's
// directory with the user file and config.ini. Both last the whole run and are reset by init.
class TestHolidayCalendar : public QObject
{
    Q_OBJECT
    QTemporaryDir m_programs;
    QTemporaryDir m_data;

  private slots:
    void init()
    {
        // QFile::copy does not overwrite an existing file, so the old copy is removed first. The
        // user file and settings go too, so each test starts without them.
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

        // Each case yields two rows. whenOn is the answer with the calendar followed, whenOff the
        // answer from the ticked weekdays alone. Example: a holiday on a Thursday is off when
        // following and a workday when not, since Thursday is ticked; a make-up Saturday is the
        // reverse. Years no table covers give the weekday answer both ways.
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
            // The formatted row title tells which switch position the row tests.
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

        // Two user lines change the answer. The second is written with a one-digit day and no
        // name, so the loaded calendar must read that form too.
        writeFile(QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName),
                  "# 公司另行安排\n2026-12-14 休 公司年假\n2026-10-8 班\n");
        SettingsFile settings(QDir(m_data.path()).filePath(QStringLiteral("config.ini")),
                              m_programs.path());
        // "0" unticks a day. The other weekdays have no key and count as ticked, as the ordinary
        // Wednesday rows show.
        settings.writeText(SettingKeys::workday(QStringLiteral("星期六")), QStringLiteral("0"));
        settings.writeText(SettingKeys::workday(QStringLiteral("星期日")), QStringLiteral("0"));
        // Written only to turn the switch off. The on rows rely on a missing key meaning on, which
        // absentSwitchFollowsCalendar checks separately.
        if (!followCalendar)
            settings.writeText(SettingKeys::kFollowHolidays, QStringLiteral("0"));

        // load reads the shipped table and the user's file together.
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QCOMPARE(Workdays::isWorkday(date, settings, calendar), workday);
    }

    void absentSwitchFollowsCalendar()
    {
        SettingsFile settings(QDir(m_data.path()).filePath(QStringLiteral("config.ini")),
                              m_programs.path());
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        // With no switch key at all, the calendar is followed: a shipped holiday on a weekday is
        // not a workday. Writing "1" keeps that answer.
        QVERIFY(!Workdays::isWorkday(QDate(2026, 10, 1), settings, calendar));
        settings.writeText(SettingKeys::kFollowHolidays, QStringLiteral("1"));
        QVERIFY(!Workdays::isWorkday(QDate(2026, 10, 1), settings, calendar));
    }

    void parseSkipsWhatIsNoDay()
    {
        // The lines test the reader's tolerance: a byte order mark, a comment, a trailing #
        // comment cut from the name, a blank line, an impossible February 30th, the two-character
        // 上班 (not a mark), a word instead of a date, and tabs, a one-digit month, leading blanks
        // or full-width spaces as separators. Three days remain, and three lines count as skipped:
        // the impossible date, 上班 and the word. Comments and blank lines are not counted.
        const HolidayCalendar calendar = HolidayCalendar::parse(
            QStringLiteral("\uFEFF# 注释\r\n2026-10-01 休 国庆 # 行尾注释\r\n\r\n2026-02-30 "
                           "休\n2026-10-10 上班\n明天 休\n"
                           "  2026-9-20\t班\t国庆\n"
                           "2026-10-09\u3000班\u3000国庆\n"));
        QCOMPARE(calendar.size(), 3);
        QCOMPARE(calendar.skippedLines(), 3);
        QCOMPARE(calendar.dayOn(QDate(2026, 10, 1)),
                 (HolidayCalendar::Day{HolidayCalendar::Mark::Holiday, QStringLiteral("国庆")}));
        QCOMPARE(calendar.dayOn(QDate(2026, 9, 20))->mark, HolidayCalendar::Mark::Workday);
        QCOMPARE(calendar.dayOn(QDate(2026, 10, 9)),
                 (HolidayCalendar::Day{HolidayCalendar::Mark::Workday, QStringLiteral("国庆")}));
        // Written out and read back, nothing changes.
        QCOMPARE(HolidayCalendar::parse(calendar.toText(QStringLiteral("# x\n"))), calendar);
    }

    void shippedTableCoversTheAnnouncedYears()
    {
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        // The shipped table must parse without a skipped line and cover three full years, none in
        // part.
        QCOMPARE(calendar.skippedLines(), 0);
        QCOMPARE(calendar.coverage().fullYears, (QList<int>{2024, 2025, 2026}));
        QVERIFY(calendar.coverage().partYears.isEmpty());
        // Each year's 国庆 week: 2024-10-01…07, 2025-10-01…08, 2026-10-01…07.
        for (const QDate& first : {QDate(2024, 10, 1), QDate(2025, 10, 1), QDate(2026, 10, 1)})
            QCOMPARE(calendar.dayOn(first)->mark, HolidayCalendar::Mark::Holiday);
        // The eighth day is a holiday in the year whose week runs eight days and unlisted in the
        // year whose week runs seven. dayOn gives an empty result for an unlisted day.
        QCOMPARE(calendar.dayOn(QDate(2025, 10, 8))->mark, HolidayCalendar::Mark::Holiday);
        QVERIFY(!calendar.dayOn(QDate(2026, 10, 8)));
    }

    // The user's file as people save it: from a Chinese input method, from Windows editors.
    void userFileAsSaved_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("skipped");
        // Each row holds the same four lines in a different encoding: a comment, a workday with
        // full-width spaces, a named holiday and a date in words the reader cannot take. That
        // gives two days and one skipped line.
        const QString text = QStringLiteral("# 公司安排\r\n2026-10-08\u3000班\u3000调休\r\n"
                                            "2026-12-14 休 公司年假\r\n12月15日 休\r\n");
        QTest::newRow("UTF-8") << text.toUtf8() << 1;
        // The UTF-8 byte order mark, which must not end up in the first line's text.
        QTest::newRow("UTF-8 with byte order mark") << "\xEF\xBB\xBF" + text.toUtf8() << 1;
        QTest::newRow("GB18030") << gb18030(text) << 1;
    }

    void userFileAsSaved()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, skipped);
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        writeFile(userFile, bytes);
        // readFile reads this one file without the shipped table, so size counts the user's days
        // only.
        const HolidayCalendar calendar = HolidayCalendar::readFile(userFile);
        QCOMPARE(calendar.size(), 2);
        QCOMPARE(calendar.dayOn(QDate(2026, 10, 8)),
                 (HolidayCalendar::Day{HolidayCalendar::Mark::Workday, QStringLiteral("调休")}));
        QCOMPARE(calendar.dayOn(QDate(2026, 12, 14))->name, QStringLiteral("公司年假"));
        QCOMPARE(calendar.skippedLines(), skipped);
        const QString path = QDir::toNativeSeparators(userFile);
        // calendarState gives the coverage summary, a short status of the user's file and the long
        // message naming it. With 2025 as this year, next year is covered too, so the summary has
        // no missing-year clause.
        QCOMPARE(Workdays::calendarState(m_programs.path(), m_data.path(), 2025),
                 (Workdays::CalendarState{
                     QStringLiteral("已收录 2024—2026 年的节假日安排"),
                     QStringLiteral("我的安排有 1 行无法识别"),
                     QStringLiteral("“%1”中有 1 行无法识别，已忽略；每行应为“2026-10-08 班 名称”。")
                         .arg(path)}));
    }

    // The agent reads the file on its UI thread at every start: a file no person keeps is
    // not read at all.
    void hugeUserFileIsNotRead()
    {
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        QByteArray bytes;
        // One valid line per day is appended until the bytes pass kMaxFileBytes. The <= condition
        // ends the loop with the file just over the limit, so size alone decides.
        for (QDate day(2000, 1, 1); bytes.size() <= HolidayCalendar::kMaxFileBytes;
             day = day.addDays(1))
            bytes += day.toString(Qt::ISODate).toLatin1() + " 休 假日\n";
        writeFile(userFile, bytes);
        const HolidayCalendar user = HolidayCalendar::readFile(userFile);
        // Over the limit, the file reads as tooLarge with no days at all, not as the part that
        // would fit.
        QVERIFY(user.tooLarge());
        QCOMPARE(user.size(), 0);
        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        // The huge file adds nothing: the loaded calendar has exactly the shipped table's days.
        QCOMPARE(calendar.size(),
                 HolidayCalendar::readFile(QStringLiteral(YUESHI_SHIPPED_CALENDAR)).size());
        QCOMPARE(
            Workdays::calendarState(m_programs.path(), m_data.path(), 2025),
            (Workdays::CalendarState{QStringLiteral("已收录 2024—2026 年的节假日安排"),
                                     QStringLiteral("我的安排过大，未读取"),
                                     QStringLiteral("“%1”大于 512 KB，不像节假日安排，没有读取。")
                                         .arg(QDir::toNativeSeparators(userFile))}));
    }

    // A year counts once it has its holidays at the start and in autumn.
    void coverageOfDates_data()
    {
        // Going by these rows, a holiday in January or February plus one in September or October
        // make a year full, and one side alone leaves it part. 班 days put a year among the part
        // years but do not make it full.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("full");
        QTest::addColumn<QList<int>>("part");
        QTest::newRow("元旦 and 国庆") << "2027-01-01 休\n2027-10-01 休\n"
                                       << QList<int>{2027} << QList<int>{};
        QTest::newRow("春节 and 中秋") << "2027-02-06 休\n2027-09-15 休\n"
                                       << QList<int>{2027} << QList<int>{};
        QTest::newRow("January and February only")
            << "2027-01-01 休\n2027-02-06 休\n2027-02-20 班\n"
            << QList<int>{} << QList<int>{2027};
        QTest::newRow("autumn only") << "2027-10-01 休\n" << QList<int>{} << QList<int>{2027};
        QTest::newRow("make-up days are no holidays") << "2027-01-04 班\n2027-10-09 班\n"
                                                      << QList<int>{} << QList<int>{2027};
        // One year can be full while the next has only begun, and each is reported in its own
        // list.
        QTest::newRow("one year whole, the next begun")
            << "2027-01-01 休\n2027-10-01 休\n2028-01-01 休\n"
            << QList<int>{2027} << QList<int>{2028};
    }

    void coverageOfDates()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, full);
        QFETCH(QList<int>, part);
        QCOMPARE(HolidayCalendar::parse(text).coverage(), (HolidayCalendar::Coverage{full, part}));
    }

    void coverage_data()
    {
        // coverageText joins consecutive full years as a range with "—" and others with "、", names
        // this year or next when they are missing, and notes part years. The closing note that
        // unrecorded days follow the ticked weekdays appears only when this year or next is
        // missing or only in part. Example: full 2024–2026 with 2025 as this year gives the bare
        // range; with 2026 as this year, the missing 2027 is added.
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<QList<int>>("partYears");
        QTest::addColumn<int>("thisYear");
        QTest::addColumn<QString>("text");
        QTest::newRow("all there") << QList<int>{2024, 2025, 2026} << QList<int>{} << 2025
                                   << "已收录 2024—2026 年的节假日安排";
        QTest::newRow("next year missing")
            << QList<int>{2024, 2025, 2026} << QList<int>{} << 2026
            << "已收录 2024—2026 年的节假日安排；缺少 2027 "
               "年的安排，这些日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("gap, both missing")
            << QList<int>{2024, 2026} << QList<int>{} << 2030
            << "已收录 2024、2026 年的节假日安排；缺少 2030、2031 "
               "年的安排，这些日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("next year in part")
            << QList<int>{2024, 2025, 2026} << QList<int>{2027} << 2026
            << "已收录 2024—2026 年的节假日安排；2027 年只收录了部分日期，"
               "未收录的日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("this year in part, next missing")
            << QList<int>{2024, 2025} << QList<int>{2026} << 2026
            << "已收录 2024—2025 年的节假日安排；2026 年只收录了部分日期；缺少 2027 年的安排，"
               "未收录的日子按勾选的星期计算，可用“导入…”补上。";
        QTest::newRow("an old year in part")
            << QList<int>{2024, 2025, 2026} << QList<int>{2020} << 2025
            << "已收录 2024—2026 年的节假日安排；2020 年只收录了部分日期";
        QTest::newRow("only a part") << QList<int>{} << QList<int>{2027} << 2027
                                     << "2027 年只收录了部分日期；缺少 2028 年的安排，"
                                        "未收录的日子按勾选的星期计算，可用“导入…”补上。";
        // With no years at all, one sentence says the ticked weekdays decide.
        QTest::newRow("none") << QList<int>{} << QList<int>{} << 2026
                              << "尚未收录任何年份的节假日安排，工作日按勾选的星期计算。";
    }

    void coverage()
    {
        QFETCH(QList<int>, years);
        QFETCH(QList<int>, partYears);
        QFETCH(int, thisYear);
        QFETCH(QString, text);
        QCOMPARE(Workdays::coverageText({years, partYears}, thisYear), text);
    }

    void icsOfBothConventions()
    {
        // Parsing alone; nothing is written. isCalendar says whether the bytes were an iCalendar
        // at all.
        const HolidayImport::Result result = HolidayImport::parseIcs(
            fileBytes(QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics")));
        QVERIFY(result.isCalendar);
        // 国庆 7 days (DTEND exclusive), 2 make-up days, 元旦 2 days, 1 make-up day without DTEND.
        QCOMPARE(result.holidays, 9);
        QCOMPARE(result.workdays, 3);
        // 情人节 is neither; 开会(休) is not all day.
        QCOMPARE(result.skippedEvents(), 2);
        QCOMPARE(result.skipped[int(HolidayImport::Skip::Unmarked)], 1);
        QCOMPARE(result.skipped[int(HolidayImport::Skip::NotAllDay)], 1);
        // The holiday's last day is in and the day after it is out, since DTEND is exclusive. An
        // unmarked event leaves its day unlisted.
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
        // The user marks one day as work that the import brings as a holiday. After the merge the
        // imported mark stands, the user's other line keeps its name, and the imported year joins
        // the full years.
        writeFile(userFile, "# 我自己记的\n2027-10-03 班 公司值班\n2027-12-31 休 公司年假\n");
        const HolidayImport::Outcome outcome = HolidayImport::importInto(
            QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics"), userFile);
        QVERIFY(outcome.imported);
        // 12 days is 9 holidays plus 3 workdays. The two skipped events are counted by reason
        // before the title rule is restated.
        QCOMPARE(
            outcome.message,
            QStringLiteral("已导入 12 天（休 9 天，班 3 天）。跳过 2 个事件：1 "
                           "个标题未标明休或班，1 个不是全天事件。\n节假日事件的标题应以“(休)”或"
                           "“(班)”结尾，如“国庆节(休)”或“国庆节 班”，或带有 "
                           "X-APPLE-SPECIAL-DAY 标记。"));

        const HolidayCalendar calendar = HolidayCalendar::load(m_programs.path(), m_data.path());
        QCOMPARE(calendar.dayOn(QDate(2027, 10, 3))->mark, HolidayCalendar::Mark::Holiday);
        QCOMPARE(calendar.dayOn(QDate(2027, 12, 31))->name, QStringLiteral("公司年假"));
        QCOMPARE(calendar.coverage().fullYears, (QList<int>{2024, 2025, 2026, 2027}));
        QCOMPARE(HolidayCalendar::readFile(userFile).skippedLines(), 0);
        // The user's own comment stays; the line of a date the import brought goes.
        const QString text = QString::fromUtf8(fileBytes(userFile));
        // The merged file opens with a header of its own, and the imported days sit under a
        // comment naming the source file.
        QVERIFY(text.startsWith(QStringLiteral("# 我的节假日安排：")));
        QVERIFY(text.contains(QStringLiteral("\n\n# 我自己记的\n2027-12-31 休 公司年假\n")));
        QVERIFY(!text.contains(QStringLiteral("公司值班")));
        QVERIFY(text.contains(QStringLiteral("# 导入自“holidays.ics”\n")));
    }

    void notICalendarChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Four inputs that are not iCalendar: day-file text, nothing, binary bytes, and a vCard
        // that starts with BEGIN: but not VCALENDAR.
        QTest::newRow("text") << QByteArray("2027-10-01 休 国庆\n");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the bytes hold NULs that would end a C string early.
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
        // Compared byte for byte: a refused import leaves the user's file untouched.
        QCOMPARE(fileBytes(userFile), QByteArray("# 我的\n2027-10-03 班\n"));
    }

    // One event each: what is taken, and what is left out for which reason. None may run
    // long: an invalid date used to loop for ever, a long span to write millions of lines.
    void icsEvents_data()
    {
        using HolidayImport::Skip;
        // Each row wraps one event through ics and checks the day count and the per-reason skips.
        // DTEND is exclusive: a DTEND three days after DTSTART gives 3 days.
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<int>("days");
        QTest::addColumn<Skips>("skips");
        const Skips none(int(Skip::Count), 0);
        QTest::newRow("title with (休)")
            << QByteArray("DTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦(休)") << 1 << none;
        QTest::newRow("休 as a last word")
            << QByteArray(
                   "DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270104\r\nSUMMARY:元旦 休")
            << 3 << none;
        QTest::newRow("班 after a full-width space")
            << QByteArray("DTSTART;VALUE=DATE:20270104\r\nSUMMARY:元旦\xE3\x80\x80班") << 1 << none;
        // A mark counts in parentheses at the end or as a last word after a blank or full-width
        // space. 午休 and 值班 end in a mark character but are words of their own, so they are
        // Unmarked.
        QTest::newRow("午休 is no mark")
            << QByteArray("DTSTART;VALUE=DATE:20270104\r\nSUMMARY:午休") << 0
            << oneSkip(Skip::Unmarked);
        QTest::newRow("值班 is no mark")
            << QByteArray("DTSTART;VALUE=DATE:20270104\r\nSUMMARY:周末 值班") << 0
            << oneSkip(Skip::Unmarked);
        // Dates that cannot exist, at the start or at the end, skip the event as InvalidDate.
        QTest::newRow("February 31st")
            << QByteArray("DTSTART;VALUE=DATE:20260231\r\nSUMMARY:假(休)") << 0
            << oneSkip(Skip::InvalidDate);
        QTest::newRow("month 13") << QByteArray("DTSTART;VALUE=DATE:20261301\r\nSUMMARY:假(休)")
                                  << 0 << oneSkip(Skip::InvalidDate);
        QTest::newRow("year 0") << QByteArray("DTSTART;VALUE=DATE:00000101\r\nSUMMARY:假(休)") << 0
                                << oneSkip(Skip::InvalidDate);
        QTest::newRow("end on February 30th")
            << QByteArray(
                   "DTSTART;VALUE=DATE:20270225\r\nDTEND;VALUE=DATE:20270230\r\nSUMMARY:假(休)")
            << 0 << oneSkip(Skip::InvalidDate);
        // Any part outside 1990 to 2100 skips the whole event as OutsideYears; this span counts
        // there rather than as TooLong.
        QTest::newRow("1900 to 9999")
            << QByteArray(
                   "DTSTART;VALUE=DATE:19000101\r\nDTEND;VALUE=DATE:99991231\r\nSUMMARY:假(休)")
            << 0 << oneSkip(Skip::OutsideYears);
        QTest::newRow("before 1990")
            << QByteArray("DTSTART;VALUE=DATE:19891001\r\nSUMMARY:国庆(休)") << 0
            << oneSkip(Skip::OutsideYears);
        // From the last day of 2100 to an exclusive end two days later covers one day of 2101,
        // which is enough to skip the event.
        QTest::newRow("into 2101")
            << QByteArray(
                   "DTSTART;VALUE=DATE:21001231\r\nDTEND;VALUE=DATE:21010102\r\nSUMMARY:元旦(休)")
            << 0 << oneSkip(Skip::OutsideYears);
        QTest::newRow("two million days")
            << QByteArray("DTSTART;VALUE=DATE:20270101\r\nDURATION:P2000000D\r\nSUMMARY:假(休)")
            << 0 << oneSkip(Skip::TooLong);
        QTest::newRow("61 days")
            << QByteArray(
                   "DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270303\r\nSUMMARY:假(休)")
            << 0 << oneSkip(Skip::TooLong);
        // Sixty days is the longest span taken. From the start of January to an exclusive end on
        // the 2nd of March is 31 + 28 + 1 = 60 days, as 2027 is no leap year; one day more is
        // TooLong.
        QTest::newRow("60 days")
            << QByteArray(
                   "DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270302\r\nSUMMARY:假(休)")
            << 60 << none;
        QTest::newRow("a week by DURATION")
            << QByteArray("DTSTART;VALUE=DATE:20271001\r\nDURATION:P1W\r\nSUMMARY:国庆(休)") << 7
            << none;
        // An end before the start keeps the start day alone.
        QTest::newRow("end before start")
            << QByteArray(
                   "DTSTART;VALUE=DATE:20271001\r\nDTEND;VALUE=DATE:20270901\r\nSUMMARY:国庆(休)")
            << 1 << none;
        // Without DTSTART there is no date, counted as InvalidDate.
        QTest::newRow("no start") << QByteArray("SUMMARY:国庆(休)") << 0
                                  << oneSkip(Skip::InvalidDate);
    }

    void icsEvents()
    {
        QFETCH(QByteArray, event);
        QFETCH(int, days);
        QFETCH(Skips, skips);
        const HolidayImport::Result result = HolidayImport::parseIcs(ics({event}));
        QVERIFY(result.isCalendar);
        QCOMPARE(result.days.size(), days);
        QCOMPARE(skipsOf(result), skips);
    }

    // Titles a fuzzer found that the user's file, once written, read otherwise: the name the
    // import takes is the one the file gives back.
    void importedNamesReadBack_data()
    {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("name");
        // Each title holds something the day file would read differently. CR and an escaped \n
        // become a space. A date after the break stays inside the name instead of starting a line.
        // # turns full-width so it starts no comment. Runs of blanks shrink to one space. The
        // trailing mark is cut off in every row.
        QTest::newRow("a carriage return") << QByteArray("元旦\r0(休)") << QStringLiteral("元旦 0");
        QTest::newRow("an escaped line break")
            << QByteArray("国庆\\n节(休)") << QStringLiteral("国庆 节");
        // Written as it came, the second line would be a day of its own.
        QTest::newRow("a line break and a date")
            << QByteArray("国庆\\n2027-10-02 班(休)") << QStringLiteral("国庆 2027-10-02 班");
        QTest::newRow("a #") << QByteArray("调休#2(班)") << QStringLiteral("调休＃2");
        QTest::newRow("blanks") << QByteArray("  劳动节\t \xE3\x80\x80 假期 (休)")
                                << QStringLiteral("劳动节 假期");
    }

    void importedNamesReadBack()
    {
        QFETCH(QByteArray, summary);
        QFETCH(QString, name);
        const QString icsPath = QDir(m_data.path()).filePath(QStringLiteral("名称.ics"));
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        const QByteArray calendarText = ics({"DTSTART;VALUE=DATE:20271001\r\nSUMMARY:" + summary});
        const HolidayImport::Result result = HolidayImport::parseIcs(calendarText);
        // The name is checked twice: as parsed, and after importInto wrote it and readFile read it
        // back as one day with no skipped lines.
        QVERIFY(result.days.dayOn(QDate(2027, 10, 1)));
        QCOMPARE(result.days.dayOn(QDate(2027, 10, 1))->name, name);
        writeFile(icsPath, calendarText);
        QVERIFY(HolidayImport::importInto(icsPath, userFile).imported);
        const HolidayCalendar calendar = HolidayCalendar::readFile(userFile);
        QCOMPARE(calendar.skippedLines(), 0);
        QCOMPARE(calendar.size(), 1);
        QVERIFY(calendar.dayOn(QDate(2027, 10, 1)));
        QCOMPARE(calendar.dayOn(QDate(2027, 10, 1))->name, name);
    }

    // The file of the report: an impossible date among good ones, imported off the calling
    // thread; the good ones come in and the message says what was left out and why.
    void importSaysWhatItSkipped()
    {
        const QString icsPath = QDir(m_data.path()).filePath(QStringLiteral("节假日.ics"));
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        // Six events: an impossible date, a span from 1900 to 9999, two million days, a seven-day
        // holiday, a one-day holiday and an unmarked title. 7 + 1 gives 8 holidays and 0 workdays;
        // the other four are skipped, one per reason, as the message lists.
        writeFile(icsPath, ics({"DTSTART;VALUE=DATE:20260231\r\nSUMMARY:假(休)",
                                "DTSTART;VALUE=DATE:19000101\r\nDTEND;VALUE=DATE:99991231\r\n"
                                "SUMMARY:假(休)",
                                "DTSTART;VALUE=DATE:20270101\r\nDURATION:P2000000D\r\n"
                                "SUMMARY:假(休)",
                                "DTSTART;VALUE=DATE:20271001\r\nDURATION:P7D\r\nSUMMARY:国庆节 休",
                                "DTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦 休",
                                "DTSTART;VALUE=DATE:20270214\r\nSUMMARY:情人节"}));
        QFuture<HolidayImport::Outcome> future =
            HolidayImport::importInBackground(icsPath, userFile);
        // Blocks until the background import is done, then reads its Outcome.
        future.waitForFinished();
        const HolidayImport::Outcome outcome = future.result();
        QVERIFY(outcome.imported);
        QCOMPARE(
            outcome.message,
            QStringLiteral("已导入 8 天（休 8 天，班 0 天）。跳过 4 个事件：1 个标题未标明休或班，"
                           "1 个日期无效，1 个不在 1990—2100 年之间，1 个长于 60 天。"
                           "\n节假日事件的标题应以“(休)”或“(班)”结尾，如“国庆节(休)”或"
                           "“国庆节 班”，或带有 X-APPLE-SPECIAL-DAY 标记。"));
        const HolidayCalendar calendar = HolidayCalendar::readFile(userFile);
        QCOMPARE(calendar.size(), 8);
        QCOMPARE(calendar.skippedLines(), 0);
        // The week's last day carries the name without its 休.
        QCOMPARE(calendar.dayOn(QDate(2027, 10, 7))->name, QStringLiteral("国庆节"));
    }

    // Nothing to import: the user's file is not made nor touched, and the message says what
    // the titles must look like.
    void importWithoutDaysWritesNothing_data()
    {
        QTest::addColumn<bool>("userFileBefore");
        QTest::newRow("no user file") << false;
        QTest::newRow("user file") << true;
    }

    void importWithoutDaysWritesNothing()
    {
        QFETCH(bool, userFileBefore);
        const QString icsPath = QDir(m_data.path()).filePath(QStringLiteral("节日.ics"));
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        // None of the three titles ends in a mark; 放假 is not a mark either.
        writeFile(icsPath, ics({"DTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦",
                                "DTSTART;VALUE=DATE:20270206\r\nSUMMARY:春节 放假",
                                "DTSTART;VALUE=DATE:20271001\r\nSUMMARY:国庆节"}));
        if (userFileBefore)
            writeFile(userFile, "# 我的\n2027-10-03 班\n");
        const HolidayImport::Outcome outcome = HolidayImport::importInto(icsPath, userFile);
        QVERIFY(!outcome.imported);
        QCOMPARE(outcome.message,
                 QStringLiteral("“节日.ics”中没有可导入的节假日，没有导入任何日期。跳过 3 个事件："
                                "3 个标题未标明休或班。\n节假日事件的标题应以“(休)”或“(班)”结尾，"
                                "如“国庆节(休)”或“国庆节 班”，或带有 X-APPLE-SPECIAL-DAY 标记。"));
        // The file must still be absent when there was none, and must keep its bytes when there
        // was one.
        QCOMPARE(QFile::exists(userFile), userFileBefore);
        if (userFileBefore)
            QCOMPARE(fileBytes(userFile), QByteArray("# 我的\n2027-10-03 班\n"));
    }

    // Importing again gives the file the first import gave; another calendar over it keeps
    // the first one's header only above the dates it still brings.
    void repeatedImportsKeepOneHeader()
    {
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        const QString first = QStringLiteral(YUESHI_TESTS_DIR "/data/holidays.ics");
        // Starts from a GB18030 file with CRLF line ends and one line of the user's own.
        writeFile(userFile, gb18030(QStringLiteral("# 我自己记的\r\n2026-12-31 休 公司年假\r\n")));
        QVERIFY(HolidayImport::importInto(first, userFile).imported);
        const QByteArray once = fileBytes(userFile);
        QVERIFY(HolidayImport::importInto(first, userFile).imported);
        QVERIFY(HolidayImport::importInto(first, userFile).imported);
        // Two more imports leave the bytes exactly as the first left them.
        QCOMPARE(fileBytes(userFile), once);
        // The rewritten file reads as UTF-8, and the user's lines come back with LF ends.
        const QString text = QString::fromUtf8(once);
        QCOMPARE(text.count(QStringLiteral("# 我的节假日安排")), 1);
        QCOMPARE(text.count(QStringLiteral("# 导入自")), 1);
        QCOMPARE(text.count(QStringLiteral("# 2027 年")), 1);
        QVERIFY(text.contains(QStringLiteral("\n# 我自己记的\n2026-12-31 休 公司年假\n")));

        // The second calendar brings 国庆 again and 2028's 元旦; the first keeps the rest.
        const QString second = QDir(m_data.path()).filePath(QStringLiteral("第二.ics"));
        writeFile(
            second,
            ics({"DTSTART;VALUE=DATE:20271001\r\nDTEND;VALUE=DATE:20271008\r\nSUMMARY:国庆节(休)",
                 "DTSTART;VALUE=DATE:20280101\r\nSUMMARY:元旦(休)"}));
        QVERIFY(HolidayImport::importInto(second, userFile).imported);
        QVERIFY(HolidayImport::importInto(second, userFile).imported);
        const QString both = QString::fromUtf8(fileBytes(userFile));
        QCOMPARE(both.count(QStringLiteral("# 导入自“holidays.ics”")), 1);
        QCOMPARE(both.count(QStringLiteral("# 导入自“第二.ics”")), 1);
        // One "2027 年" heading stands under each source's header, and no run of two blank lines
        // appears where sections meet.
        QCOMPARE(both.count(QStringLiteral("# 2027 年")), 2);
        QVERIFY(!both.contains(QStringLiteral("\n\n\n")));
        const HolidayCalendar calendar = HolidayCalendar::readFile(userFile);
        // The first calendar's 12 days, 2028's one and the user's one; the holiday days both
        // calendars bring count once.
        QCOMPARE(calendar.size(), 12 + 1 + 1);
        QCOMPARE(calendar.skippedLines(), 0);

        // The first calendar again: the second keeps only 2028, under its header.
        QVERIFY(HolidayImport::importInto(first, userFile).imported);
        const QString again = QString::fromUtf8(fileBytes(userFile));
        QCOMPARE(again.count(QStringLiteral("# 导入自")), 2);
        QCOMPARE(again.count(QStringLiteral("# 2027 年")), 1);
        QVERIFY(again.contains(
            QStringLiteral("# 导入自“第二.ics”\n\n# 2028 年\n2028-01-01 休 元旦\n")));
    }

    // User files a fuzzer found that a second import of the same calendar changed again.
    void secondImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("userFile");
        // Both inputs carry stray CRs; the second import must reproduce the first one's output
        // byte for byte.
        QTest::newRow("CR CR LF line ends")
            << gb18030(QStringLiteral("# 我自己记的\r\r\n2026-12-31 休 公司年假\r\r\n"));
        // Three bytes given by length because of the NUL.
        QTest::newRow("a NUL and two CRs") << QByteArray("\0\r\r", 3);
    }

    void secondImportChangesNothing()
    {
        QFETCH(QByteArray, userFile);
        const QString icsPath = QDir(m_data.path()).filePath(QStringLiteral("二月.ics"));
        const QString userPath = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        // The title is the full-width （班） alone, which the import accepts as a mark.
        writeFile(icsPath, ics({"DTSTART;VALUE=DATE:20280228\r\nSUMMARY:（班）"}));
        writeFile(userPath, userFile);
        QVERIFY(HolidayImport::importInto(icsPath, userPath).imported);
        const QByteArray once = fileBytes(userPath);
        QVERIFY(HolidayImport::importInto(icsPath, userPath).imported);
        QCOMPARE(fileBytes(userPath), once);
    }

    // Files too large to be a holiday calendar, or to be read at the agent's every start.
    void importRefusesHugeFiles()
    {
        const QString icsPath = QDir(m_data.path()).filePath(QStringLiteral("大.ics"));
        const QString userFile = QDir(m_data.path()).filePath(HolidayCalendar::kUserFileName);
        QByteArray huge = ics({"DTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦(休)"});
        // The X-FILL property of kMaxIcsBytes bytes goes before END:VCALENDAR, so the file stays a
        // calendar with a valid event and is refused for size alone.
        huge.insert(huge.indexOf("END:VCALENDAR"),
                    QByteArray("X-FILL:") + QByteArray(HolidayImport::kMaxIcsBytes, 'x') + "\r\n");
        writeFile(icsPath, huge);
        HolidayImport::Outcome outcome = HolidayImport::importInto(icsPath, userFile);
        QVERIFY(!outcome.imported);
        QCOMPARE(outcome.message,
                 QStringLiteral("“大.ics”大于 4 MB，不像节假日日历，没有导入任何日期。"));
        // A refused import creates no user file.
        QVERIFY(!QFile::exists(userFile));

        // 1990 to 2100 in two-month holidays: 40,000 days, more than a file the agent reads.
        QList<QByteArray> events;
        // Events every 60 days, each 60 days long, stay within the TooLong limit one by one; what
        // stops the import is the size the user's file would reach.
        for (QDate day(1990, 1, 1); day.year() <= 2100; day = day.addDays(60)) {
            events << "DTSTART;VALUE=DATE:" + day.toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                          "\r\nDURATION:P60D\r\nSUMMARY:假(休)";
        }
        writeFile(icsPath, ics(events));
        outcome = HolidayImport::importInto(icsPath, userFile);
        QVERIFY(!outcome.imported);
        QCOMPARE(outcome.message,
                 QStringLiteral("导入后“我的节假日安排.txt”将大于 512 KB，没有导入任何日期。"));
        QVERIFY(!QFile::exists(userFile));
    }
};

// No window is shown, so QTEST_GUILESS_MAIN's core application is enough.
QTEST_GUILESS_MAIN(TestHolidayCalendar)
#include "tst_holiday_calendar.moc"
