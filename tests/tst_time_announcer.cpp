/*
 * Tests TimeAnnouncer and VoiceSequence with a ManualClock, so every moment is set by hand rather
 * than read from the real time. The first group checks the pure helpers clipsFor, hourWord and
 * uptimeText against tables. The next group drives tick, wake, speakTime and applySettings and
 * compares what RecordingOutput logged. RecordingOutput plays both the speaker and the balloon and
 * logs both into one list, so the order of voice and balloon is checked as well. The last group
 * puts a VoiceSequence on top of FakeChainPlayer to check how clips are chained, abandoned and
 * ended. init builds a fresh announcer before each test function.
 */
#include "balloon.h"
#include "test_support.h"
#include "time_announcer.h"
#include "voice_sequence.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// One fixed day for every moment, so only the time of day changes between rows.
const QDate kDay(2026, 12, 14);
// 26 hours, 3 minutes and 4 seconds since the machine started.
constexpr qint64 kUptime = 26 * 3600 + 3 * 60 + 4;
// Text expected for kUptime: 26 hours and 3 minutes, with the 4 seconds dropped, as the truncation
// in uptimeText_data shows.
const QString kUptimeText = QStringLiteral("您的电脑已经运行了26小时3分钟");

// The default 20 ms puts each moment just inside its second; the "late in second 0" row passes 999
// to show that the whole second counts.
QDateTime at(int h, int m, int s, int ms = 20)
{
    return QDateTime(kDay, QTime(h, m, s, ms));
}

// Splits on single spaces only, so a double space would produce an empty clip name.
QStringList clips(const char* spaced)
{
    return QString::fromLatin1(spaced).split(u' ');
}

// What the announcer said and showed, in order.
class RecordingOutput final : public ClipSpeaker, public Balloon
{
public:
    // Logs one event per call, with the clips joined by spaces, so a whole announcement compares
    // as one string.
    void speak(const QStringList& clips) override
    {
        events << QStringLiteral("speak ") + clips.join(u' ');
    }
    // Title and text are joined by '|' in the same form that balloonEvent builds.
    void show(const QString& title, const QString& text) override
    {
        events << QStringLiteral("balloon ") + title + u'|' + text;
    }
    // Both roles write to this one list, so a test can see whether the voice came before the
    // balloon.
    QStringList events;
};

QString speakEvent(const char* spaced)
{
    return QStringLiteral("speak ") + QString::fromLatin1(spaced);
}

// Every expected balloon has the same fixed title, and only the text after '|' varies.
QString balloonEvent(const QString& text)
{
    return QStringLiteral("balloon 整点报时|") + text;
}

} // namespace

// Plays a chain of clips until the test ends it, as AudioChannel does: a stopped chain reports
// no end, and without a sound output the end comes at once. Clips in `unplayable` cannot be
// opened.
class FakeChainPlayer final : public QObject
{
    Q_OBJECT
public:
    // Logs a "stop", just as stop() does; chains() filters these out. Returns false only for a
    // name listed in unplayable, compared as passed, which is why the failing-clip tests use an
    // empty prefix.
    bool open(const QString& clip)
    {
        events << QStringLiteral("stop");
        return !unplayable.contains(clip);
    }
    // Without output, playing stays false and the end is queued with a zero timer, so it arrives
    // only after speak has returned and the event loop runs.
    void playClipsInOrder(const QStringList& clips)
    {
        events << QStringLiteral("play ") + clips.join(u' ');
        playing = !noOutput;
        if (noOutput)
            QTimer::singleShot(0, this, &FakeChainPlayer::clipsFinished);
    }
    // Emits nothing; VoiceSequence must not treat a stop as the end of a chain.
    void stop()
    {
        events << QStringLiteral("stop");
        playing = false;
    }

    // Lets a test end the current chain as though its last clip had finished.
    void endChain()
    {
        playing = false;
        emit clipsFinished();
    }

    // The chains played, without the stops.
    QStringList chains() const
    {
        QStringList played;
        for (const QString& event : events) {
            // "play " is five characters, so mid(5) leaves just the space-joined clip list.
            if (event.startsWith(QLatin1String("play ")))
                played << event.mid(5);
        }
        return played;
    }

    // Clip names whose open fails.
    QStringList unplayable;
    // When true, a chain ends on its own through the event loop instead of waiting for endChain.
    bool noOutput = false;
    // Whether a chain is running, from playClipsInOrder until stop or endChain.
    bool playing = false;
    // Every open, stop and play in order; newSpeakTimeAbandonsTheRunningOne checks its first and
    // last entries.
    QStringList events;

signals:
    void clipsFinished();
};

class TestTimeAnnouncer : public QObject
{
    Q_OBJECT

    ManualClock m_clock{at(8, 0, 0)};
    // Passed as both the ClipSpeaker and the Balloon of the announcer.
    RecordingOutput m_output;
    // Read through the lambda at each announcement, so a test can hide the icon between ticks.
    bool m_iconVisible = true;
    // Rebuilt by init for each test, so no announced second or timer state carries over from the
    // previous test.
    std::unique_ptr<TimeAnnouncer> m_announcer;

private slots:
    // Runs before every test function and puts the clock, the log, the icon and the announcer back
    // to a known start.
    void init()
    {
        m_clock.set(at(8, 0, 0));
        m_output.events.clear();
        m_iconVisible = true;
        m_announcer = std::make_unique<TimeAnnouncer>(m_clock, m_output, m_output,
                                                      [this] { return m_iconVisible; });
        // A fixed uptime makes every balloon end in kUptimeText.
        m_announcer->setUptime([] { return kUptime; });
    }

    void clipSequence_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QStringList>("expected");

        // Rules the rows pin down: hours 0–6 and 10–12 start with amwav, 7–9 with am0wav, 13–19
        // with pmwav and 20–23 with emwav. Later hours are said on a 12-hour count, so 14 gives 2,
        // while hour 12 stays 12. A zero minute adds no minute clips.
        QTest::newRow("08:00") << QTime(8, 0) << clips("am0wav 8wav POINTwav");
        QTest::newRow("02:00") << QTime(2, 0) << clips("amwav t2wav POINTwav");
        QTest::newRow("12:30") << QTime(12, 30) << clips("amwav 12wav POINTwav 30wav minwav");
        // Hour 14 becomes 2, and hour two uses t2wav. A minute from 1 to 9 is said as 0wav
        // followed by its digit, then minwav.
        QTest::newRow("14:05") << QTime(14, 5) << clips("pmwav t2wav POINTwav 0wav 5wav minwav");
        // Minute 45 is split into a tens clip and a units clip: 40wav then 5wav.
        QTest::newRow("00:45") << QTime(0, 45) << clips("amwav 0wav POINTwav 40wav 5wav minwav");
        // A minute that is a whole ten, like 10, uses only its tens clip.
        QTest::newRow("22:10") << QTime(22, 10) << clips("emwav 10wav POINTwav 10wav minwav");
        // Day-part boundaries and the hour 12 against 0.
        QTest::newRow("06:59") << QTime(6, 59) << clips("amwav 6wav POINTwav 50wav 9wav minwav");
        // 07:00 is the first moment that uses am0wav; 06:59 above still uses amwav.
        QTest::newRow("07:00") << QTime(7, 0) << clips("am0wav 7wav POINTwav");
        QTest::newRow("09:59") << QTime(9, 59) << clips("am0wav 9wav POINTwav 50wav 9wav minwav");
        QTest::newRow("10:20") << QTime(10, 20) << clips("amwav 10wav POINTwav 20wav minwav");
        QTest::newRow("12:00") << QTime(12, 0) << clips("amwav 12wav POINTwav");
        // 13 is the first hour under pmwav and is said as 1; 12:00 above keeps 12 under amwav.
        QTest::newRow("13:00") << QTime(13, 0) << clips("pmwav 1wav POINTwav");
        QTest::newRow("19:01") << QTime(19, 1) << clips("pmwav 7wav POINTwav 0wav 1wav minwav");
        // 20:00 is the first hour under emwav; 19:01 above is still pmwav.
        QTest::newRow("20:00") << QTime(20, 0) << clips("emwav 8wav POINTwav");
        QTest::newRow("23:59") << QTime(23, 59) << clips("emwav 11wav POINTwav 50wav 9wav minwav");
        // Only the hour two is 两: the minute two is the plain number.
        QTest::newRow("14:02") << QTime(14, 2) << clips("pmwav t2wav POINTwav 0wav 2wav minwav");
        // Minute 22 is said as 20wav 2wav, with no t2wav.
        QTest::newRow("11:22") << QTime(11, 22) << clips("amwav 11wav POINTwav 20wav 2wav minwav");
        // Seconds are not said.
        QTest::newRow("08:00:59") << QTime(8, 0, 59) << clips("am0wav 8wav POINTwav");
    }

    // clipsFor is static and depends only on the time passed in.
    void clipSequence()
    {
        QFETCH(QTime, time);
        QFETCH(QStringList, expected);
        QCOMPARE(TimeAnnouncer::clipsFor(time), expected);
    }

    void hourWord_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("word");
        // Part-of-day words change at 6, 12, 13 and 18. From 13 on the number follows the 12-hour
        // count, so 17 is written with 5.
        QTest::newRow("0") << 0 << "凌晨0点";
        QTest::newRow("5") << 5 << "凌晨5点";
        QTest::newRow("6") << 6 << "上午6点";
        QTest::newRow("11") << 11 << "上午11点";
        QTest::newRow("12") << 12 << "中午12点";
        QTest::newRow("13") << 13 << "下午1点";
        QTest::newRow("17") << 17 << "下午5点";
        QTest::newRow("18") << 18 << "晚上6点";
        QTest::newRow("23") << 23 << "晚上11点";
    }

    void hourWord()
    {
        QFETCH(int, hour);
        QFETCH(QString, word);
        QCOMPARE(TimeAnnouncer::hourWord(hour), word);
    }

    // Ticks at one moment with a mode and period: what is said and shown, in order.
    void announcement_data()
    {
        // The rows show that mode "1" speaks then shows a balloon, "2" only speaks, "3" only shows
        // and "4" does neither. Any other string, including an empty one, also gives nothing.
        QTest::addColumn<QString>("mode");
        // The rows show that period 1 announces hourly, 2 on the half hour and 3 on the quarter
        // hour. Periods 4 and 0 never announce.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QStringList>("events");

        // The balloon text is the announcement line, a newline, then the uptime text.
        const QString oneOClock = balloonEvent("现在是北京时间下午1点整\n" + kUptimeText);
        QTest::newRow("hourly, voice and balloon: the voice first")
            << "1" << 1 << at(13, 0, 0)
            << QStringList{speakEvent("pmwav 1wav POINTwav"), oneOClock};
        QTest::newRow("hourly, voice")
            << "2" << 1 << at(13, 0, 0) << QStringList{speakEvent("pmwav 1wav POINTwav")};
        QTest::newRow("hourly, balloon") << "3" << 1 << at(13, 0, 0) << QStringList{oneOClock};
        QTest::newRow("hourly, off") << "4" << 1 << at(13, 0, 0) << QStringList{};
        QTest::newRow("unknown mode") << "5" << 1 << at(13, 0, 0) << QStringList{};
        QTest::newRow("empty mode") << "" << 1 << at(13, 0, 0) << QStringList{};
        // Only second 0 of a boundary minute counts; a tick one second late announces nothing and
        // nothing is made up afterwards.
        QTest::newRow("hourly, second 1: missed, not caught up")
            << "1" << 1 << at(13, 0, 1) << QStringList{};
        QTest::newRow("hourly, half hour") << "1" << 1 << at(13, 30, 0) << QStringList{};
        // 00:00:00.999 is still second 0, so the balloon is shown; hour 0 uses the early-morning
        // word.
        QTest::newRow("hourly, late in second 0")
            << "3" << 1 << at(0, 0, 0, 999)
            << QStringList{balloonEvent("现在是北京时间凌晨0点整\n" + kUptimeText)};

        // With period 2 or 3, a full hour shows the minute as 0 instead of the wording that hourly
        // mode uses.
        QTest::newRow("half-hourly at 9:00: the minute is 0")
            << "3" << 2 << at(9, 0, 0)
            << QStringList{balloonEvent("现在是北京时间上午9点0分\n" + kUptimeText)};
        QTest::newRow("half-hourly at 9:30")
            << "3" << 2 << at(9, 30, 0)
            << QStringList{balloonEvent("现在是北京时间上午9点30分\n" + kUptimeText)};
        // The voice clips match clipSequence's 12:30 row, and the balloon follows the voice.
        QTest::newRow("half-hourly at 12:30, voice and balloon")
            << "1" << 2 << at(12, 30, 0)
            << QStringList{speakEvent("amwav 12wav POINTwav 30wav minwav"),
                           balloonEvent("现在是北京时间中午12点30分\n" + kUptimeText)};
        QTest::newRow("half-hourly at 9:15") << "1" << 2 << at(9, 15, 0) << QStringList{};
        QTest::newRow("half-hourly at 9:30:01") << "1" << 2 << at(9, 30, 1) << QStringList{};

        QTest::newRow("quarterly at 18:15")
            << "3" << 3 << at(18, 15, 0)
            << QStringList{balloonEvent("现在是北京时间晚上6点15分\n" + kUptimeText)};
        QTest::newRow("quarterly at 23:45, voice")
            << "2" << 3 << at(23, 45, 0)
            << QStringList{speakEvent("emwav 11wav POINTwav 40wav 5wav minwav")};
        QTest::newRow("quarterly at 5:00")
            << "3" << 3 << at(5, 0, 0)
            << QStringList{balloonEvent("现在是北京时间凌晨5点0分\n" + kUptimeText)};
        // One second before or after a quarter is not due.
        QTest::newRow("quarterly at 9:14:59") << "1" << 3 << at(9, 14, 59) << QStringList{};
        QTest::newRow("quarterly at 9:15:01") << "1" << 3 << at(9, 15, 1) << QStringList{};
        QTest::newRow("quarterly at 9:10") << "1" << 3 << at(9, 10, 0) << QStringList{};

        // "整点报时" switched off in the tray sets the period to 4.
        QTest::newRow("period 4 at 9:00") << "1" << 4 << at(9, 0, 0) << QStringList{};
        QTest::newRow("period 0 at 9:00") << "1" << 0 << at(9, 0, 0) << QStringList{};
    }

    // Each row makes a single tick at its moment, after the mode and period are set.
    void announcement()
    {
        QFETCH(QString, mode);
        QFETCH(int, period);
        QFETCH(QDateTime, moment);
        QFETCH(QStringList, events);

        m_announcer->setMode(mode);
        m_announcer->setPeriod(period);
        m_clock.set(moment);
        m_announcer->tick();
        QCOMPARE(m_output.events, events);
    }

    // The tray icon hidden (background): the voice goes on, the balloon is left out.
    void noBalloonWhileTheIconIsHidden_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("voice and balloon")
            << "1" << QStringList{speakEvent("am0wav 8wav POINTwav")};
        QTest::newRow("balloon") << "3" << QStringList{};
    }

    void noBalloonWhileTheIconIsHidden()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, events);
        // Hidden before the tick, so this announcement decides whether the balloon is shown.
        m_iconVisible = false;
        m_announcer->setMode(mode);
        m_clock.set(at(8, 0, 0));
        m_announcer->tick();
        QCOMPARE(m_output.events, events);

        // Shown again: the next announcement has its balloon.
        m_iconVisible = true;
        // Cleared so that last() can only be an event of the 9:00 announcement.
        m_output.events.clear();
        m_clock.set(at(9, 0, 0));
        m_announcer->tick();
        QCOMPARE(m_output.events.last(), balloonEvent("现在是北京时间上午9点整\n" + kUptimeText));
    }

    // Counted on the boot clock in 64 bits: past 49.7 days the hours go on rising.
    void uptimeText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // 59 seconds shows 0 minutes: the value is truncated, not rounded.
        QTest::newRow("just started") << qint64(59) << "您的电脑已经运行了0小时0分钟";
        QTest::newRow("an hour") << qint64(3600) << "您的电脑已经运行了1小时0分钟";
        QTest::newRow("1h 59m 59s") << qint64(7199) << "您的电脑已经运行了1小时59分钟";
        // 4,294,967 seconds is just under 2^32 milliseconds. Adding 3600 gives 4,298,567 s, which
        // is 1194 h (4,298,400 s) and 167 s, shown as 2 minutes.
        QTest::newRow("past 2^32 ms")
            << qint64(4'294'967 + 3600) << "您的电脑已经运行了1194小时2分钟";
        // 365 × 86,400 = 31,536,000 s, which is exactly 8760 hours.
        QTest::newRow("a year") << qint64(365) * 86400 << "您的电脑已经运行了8760小时0分钟";
    }

    void uptimeText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // uptimeText is static; the count of seconds is passed straight in.
        QCOMPARE(TimeAnnouncer::uptimeText(seconds), text);
    }

    // A second is announced once, whether the timer ticks twice in it or the clock is set back.
    void aSecondIsAnnouncedOnce()
    {
        // Mode "1" logs two events per announcement, so one announcement gives a count of 2.
        m_announcer->setMode(QStringLiteral("1"));
        // 10:00:00.010 and 10:00:00.990 fall in the same second. The clock then goes back to
        // 9:59:58, which is not due, and returns to 10:00:00.030. That second is remembered, so
        // nothing more is logged.
        m_clock.set(at(10, 0, 0, 10));
        m_announcer->tick();
        m_clock.set(at(10, 0, 0, 990));
        m_announcer->tick();
        m_clock.set(at(9, 59, 58));
        m_announcer->tick();
        m_clock.set(at(10, 0, 0, 30));
        m_announcer->tick();
        QCOMPARE(m_output.events.size(), 2); // the voice and the balloon of one announcement

        // A new boundary second announces again and adds two events.
        m_clock.set(at(11, 0, 0));
        m_announcer->tick();
        QCOMPARE(m_output.events.size(), 4);
    }

    // The tray item "语音报时" and the hot key speak whatever the mode and period.
    void speakTimeInEveryMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("period");
        QTest::newRow("voice and balloon") << "1" << 1;
        QTest::newRow("balloon only") << "3" << 2;
        QTest::newRow("off") << "4" << 1;
        QTest::newRow("unknown mode, period 4") << "x" << 4;
    }

    void speakTimeInEveryMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, period);
        m_announcer->setMode(mode);
        m_announcer->setPeriod(period);
        // The 33 seconds are ignored; the clips expected are clipSequence's 14:05 row.
        m_clock.set(at(14, 5, 33));
        // speakTime only speaks, even in mode "1", and the mode and period do not stop it.
        m_announcer->speakTime();
        QCOMPARE(m_output.events, QStringList{speakEvent("pmwav t2wav POINTwav 0wav 5wav minwav")});
    }

    void settingsStartAndStopTheTimer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("runs");
        // Only mode "4" stops the timer; an unknown mode leaves it running.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("3") << "3" << true;
        QTest::newRow("4") << "4" << false;
        QTest::newRow("unknown") << "7" << true;
    }

    void settingsStartAndStopTheTimer()
    {
        QFETCH(QString, mode);
        QFETCH(bool, runs);
        QVERIFY(!m_announcer->isActive());
        // Started first, so the result shows whether applySettings keeps the timer running or
        // stops it.
        m_announcer->start();
        // applySettings returns whether the timer runs afterwards, and it stores the mode and
        // period even when it stops the timer.
        QCOMPARE(m_announcer->applySettings(mode, 2), runs);
        QCOMPARE(m_announcer->isActive(), runs);
        QCOMPARE(m_announcer->mode(), mode);
        QCOMPARE(m_announcer->period(), 2);
    }

    // The voice is got ready a few seconds before the time is said, and only then.
    void voiceIsGotReadyAhead_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("voice and balloon") << "1" << true;
        QTest::newRow("voice") << "2" << true;
        QTest::newRow("balloon") << "3" << false;
    }

    void voiceIsGotReadyAhead()
    {
        QFETCH(QString, mode);
        QFETCH(bool, ahead);
        QSignalSpy ready(m_announcer.get(), &TimeAnnouncer::voiceAhead);
        // At 8:50 with period 1, the next boundary is 9:00.
        m_clock.set(at(8, 50, 0));
        QVERIFY(m_announcer->applySettings(mode, 1));
        // Due is kAfterBoundaryMs after the boundary. In the voice modes the wake comes
        // kSoundLeadSeconds before that.
        const QDateTime due = at(9, 0, 0, TimeAnnouncer::kAfterBoundaryMs);
        const QDateTime early = due.addSecs(-TimeAnnouncer::kSoundLeadSeconds);
        QCOMPARE(m_announcer->nextWake(), ahead ? early : due);
        if (ahead) {
            m_clock.set(early);
            // The early wake only emits voiceAhead and says nothing; the next wake then becomes
            // due.
            m_announcer->wake();
            QCOMPARE(ready.count(), 1);
            QVERIFY(m_output.events.isEmpty());
            QCOMPARE(m_announcer->nextWake(), due);
        }
        m_clock.set(due);
        m_announcer->wake();
        // Mode "1" logs both the voice and the balloon; modes "2" and "3" log one event each.
        QCOMPARE(m_output.events.size(), mode == QLatin1String("1") ? 2 : 1);
        QCOMPARE(ready.count(), ahead ? 1 : 0);
        // After the announcement the next wake moves on one hour, and in the voice modes it is
        // early again.
        QCOMPARE(m_announcer->nextWake(), ahead ? early.addSecs(3600) : due.addSecs(3600));
    }

    // The timer itself announces the due second, and keeps running after it.
    void theTimerAnnounces()
    {
        // Settings are applied just before 9:00, so the timer is armed for the coming boundary.
        m_clock.set(at(8, 59, 59, 950));
        QVERIFY(m_announcer->applySettings(QStringLiteral("3"), 1));
        m_clock.set(at(9, 0, 0, 5));
        // QTRY_COMPARE keeps processing events until the real timer fires and the announcer reads
        // the manual clock, which is already past the boundary.
        QTRY_COMPARE(m_output.events,
                     QStringList{balloonEvent("现在是北京时间上午9点整\n" + kUptimeText)});
        QVERIFY(m_announcer->isActive());
    }

    // A running timer that can announce nothing sleeps without any alarm, and wakes again for
    // the next due moment once the tray or the settings make it announce.
    void nothingToAnnounceArmsNoAlarm_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("period");
        // Each row pairs a mode or period that can announce nothing with one that could.
        QTest::newRow("tray switched off") << "1" << 4;
        QTest::newRow("period 0") << "2" << 0;
        QTest::newRow("unknown mode") << "7" << 1;
        QTest::newRow("empty mode") << "" << 3;
    }

    void nothingToAnnounceArmsNoAlarm()
    {
        QFETCH(QString, mode);
        QFETCH(int, period);
        m_clock.set(at(8, 50, 0));
        // applySettings still returns true and the timer runs, but no wake moment is set.
        QVERIFY(m_announcer->applySettings(mode, period));
        QVERIFY(m_announcer->isActive());
        QVERIFY(!m_announcer->nextWake().isValid());

        // setPeriod and setMode recompute the wake at once, without another applySettings.
        m_announcer->setPeriod(1);
        m_announcer->setMode(QStringLiteral("3"));
        // Hourly from 8:50 gives 9:00 plus kAfterBoundaryMs; mode "3" takes no lead.
        QCOMPARE(m_announcer->nextWake(), at(9, 0, 0, TimeAnnouncer::kAfterBoundaryMs));
        m_announcer->setPeriod(4);
        QVERIFY(!m_announcer->nextWake().isValid());
        QVERIFY(m_announcer->isActive());
        // The voice mode neither arms the alarm nor gets the voice ready while nothing is due.
        QSignalSpy ready(m_announcer.get(), &TimeAnnouncer::voiceAhead);
        m_announcer->setMode(QStringLiteral("1"));
        QVERIFY(!m_announcer->nextWake().isValid());
        QCOMPARE(ready.count(), 0);
    }

    // The clips go to the player as one chain, in order, with a pause between two clips.
    void sequenceIsOneChainWithPauses_data()
    {
        QTest::addColumn<QStringList>("clips");
        QTest::addColumn<QString>("chain");
        // Each clip gets the prefix, and a pause clip sits between two neighbours but not after
        // the last one, so 6 clips make 11 entries.
        QTest::newRow("14:05") << clips("pmwav t2wav POINTwav 0wav 5wav minwav")
                               << ":/v/pmwav :/v/pause :/v/t2wav :/v/pause :/v/POINTwav :/v/pause "
                                  ":/v/0wav :/v/pause :/v/5wav :/v/pause :/v/minwav";
        QTest::newRow("08:00") << clips("am0wav 8wav POINTwav")
                               << ":/v/am0wav :/v/pause :/v/8wav :/v/pause :/v/POINTwav";
        // A single clip has no pause at all.
        QTest::newRow("one clip") << clips("minwav") << ":/v/minwav";
    }

    void sequenceIsOneChainWithPauses()
    {
        QFETCH(QStringList, clips);
        QFETCH(QString, chain);
        FakeChainPlayer player;
        // The prefix is put in front of every clip and of the pause.
        VoiceSequence voice(player, QStringLiteral(":/v/"));
        QSignalSpy started(&voice, &VoiceSequence::started);
        QSignalSpy finished(&voice, &VoiceSequence::finished);

        // speak hands the whole chain over at once and reports started, but not finished until the
        // player ends the chain.
        voice.speak(clips);
        QCOMPARE(player.chains(), QStringList{chain});
        QCOMPARE(started.size(), 1);
        QVERIFY(voice.isSpeaking());
        QCOMPARE(finished.size(), 0);

        player.endChain();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!voice.isSpeaking());
    }

    // A new spoken time while one is being said: the old chain is stopped before the new one
    // starts from its first clip, and only the new one's end is reported.
    void newSpeakTimeAbandonsTheRunningOne()
    {
        FakeChainPlayer player;
        // An empty prefix makes the chain entries the bare clip names.
        VoiceSequence voice(player, QString());
        QSignalSpy finished(&voice, &VoiceSequence::finished);
        // The announcer speaks through this VoiceSequence, and its icon is always visible.
        TimeAnnouncer announcer(m_clock, voice, m_output, [] { return true; });

        m_clock.set(at(14, 5, 0));
        announcer.speakTime();
        QVERIFY(player.playing);
        // Cleared so that only the second speakTime's events remain.
        player.events.clear();

        m_clock.set(at(8, 0, 0));
        announcer.speakTime();
        QVERIFY(!player.events.isEmpty());
        QCOMPARE(player.events.first(), QStringLiteral("stop"));
        QCOMPARE(player.events.last(), QStringLiteral("play am0wav pause 8wav pause POINTwav"));
        // Only the new chain was played after the clear.
        QCOMPARE(player.chains().size(), 1);
        QVERIFY(voice.isSpeaking());
        // Stopping the old chain reported no end, so finished stays at 0 until the new chain ends.
        QCOMPARE(finished.size(), 0);

        player.endChain();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!voice.isSpeaking());
    }

    // A clip that cannot be played ends the sequence there, without a word; so does a missing
    // sound output.
    void failingClipEndsTheSequence_data()
    {
        QTest::addColumn<QStringList>("unplayable");
        QTest::addColumn<bool>("noOutput");
        QTest::addColumn<QStringList>("chains");
        // The first clip fails, so nothing is played, yet finished is still emitted.
        QTest::newRow("first clip missing") << QStringList{"amwav"} << false << QStringList{};
        // The third clip fails: the chain holds only the clips before it, and the pause that would
        // lead into the failed clip is dropped.
        QTest::newRow("third clip missing")
            << QStringList{"POINTwav"} << false << QStringList{"amwav pause 0wav"};
        // Without output every clip opens, so the full chain is handed over and its end arrives
        // through the queued timer.
        QTest::newRow("no sound output")
            << QStringList{} << true
            << QStringList{"amwav pause 0wav pause POINTwav pause 40wav pause 5wav pause minwav"};
    }

    void failingClipEndsTheSequence()
    {
        QFETCH(QStringList, unplayable);
        QFETCH(bool, noOutput);
        QFETCH(QStringList, chains);
        FakeChainPlayer player;
        player.unplayable = unplayable;
        player.noOutput = noOutput;
        VoiceSequence voice(player, QString());
        QSignalSpy finished(&voice, &VoiceSequence::finished);

        voice.speak(clips("amwav 0wav POINTwav 40wav 5wav minwav"));
        // A partial chain is ended by the test as the player would end it. The no-output case ends
        // itself, and an empty chain has nothing to end.
        if (!chains.isEmpty() && !noOutput)
            player.endChain();
        // QTRY is needed for the no-output case, whose end arrives only through the event loop.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!voice.isSpeaking());
        QCOMPARE(player.chains(), chains);

        // The next spoken time starts afresh.
        player.unplayable.clear();
        player.noOutput = false;
        voice.speak(clips("am0wav 8wav POINTwav"));
        // The earlier failure leaves no state behind: the new chain is played whole.
        QCOMPARE(player.chains().last(), QStringLiteral("am0wav pause 8wav pause POINTwav"));
        QVERIFY(voice.isSpeaking());
    }
};

// Runs the tests under a QCoreApplication, so the timers and queued signals work without a GUI.
QTEST_GUILESS_MAIN(TestTimeAnnouncer)
#include "tst_time_announcer.moc"
