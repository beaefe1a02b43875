/*
 * Exercises RingSupervisor against a FakeSoundPlayer whose counters (played, opened, stops,
 * pauses) and playing flag the tests read and set by hand. Each test drives the supervisor through
 * startSupervising, ring (setMusicPath then playAlarm), superviseTick, which reacts to the music
 * having ended, and countdownTick, which runs the wait between rings. The ring interval comes from
 * a callback that reads m_interval, so a test can change it between ticks. The countdown line is
 * seen only through the countdownLineChanged signal, which is mirrored into m_lineText and
 * m_lineVisible.
 */
#include "ring_supervisor.h"
#include "test_support.h"

#include <QTest>

#include <limits>

class TestRingSupervisor : public QObject
{
    Q_OBJECT

    FakeSoundPlayer m_music;
    // The supervisor reads this through the callback given in init, so a change made between ticks
    // takes effect; countdownNeverRunsBelowZero relies on this.
    int m_interval = 0;
    std::unique_ptr<RingSupervisor> m_supervisor;
    // Hold the last text and visibility sent by countdownLineChanged, and keep them while the
    // supervisor sends nothing.
    QString m_lineText;
    bool m_lineVisible = false;

    // The path is set before playAlarm so that the alarm plays that file; the fake plays the
    // default path unless a test lists it as unplayable.
    void ring(const QString& path = QStringLiteral("/music/a.mp3"))
    {
        m_supervisor->setMusicPath(path);
        m_supervisor->playAlarm();
    }

private slots:
    void init()
    {
        // The fake and the mirrored line are reset before a new supervisor is built, so each test
        // counts plays, stops and pauses from zero.
        m_music = FakeSoundPlayer();
        m_interval = 0;
        m_lineText.clear();
        m_lineVisible = false;
        // The third argument is the default music the supervisor falls back to when the chosen
        // file cannot be played.
        m_supervisor = std::make_unique<RingSupervisor>(m_music, [this] { return m_interval; },
                                                        QStringLiteral("/app/sound/爱的纪念.mp3"));
        connect(m_supervisor.get(), &RingSupervisor::countdownLineChanged, this,
                [this](const QString& text, bool visible) {
                    m_lineText = text;
                    m_lineVisible = visible;
                });
    }

    void ringModeLine_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("text");
        // startSupervising returns one line per interval: 0 loops and -1 plays once. Every other
        // value gets the every-N-minutes text with N as given, negative ones included, as the -3
        // row shows.
        QTest::newRow("0") << 0 << "您未设置响铃间隔,闹铃将循环进行播放。";
        QTest::newRow("-1") << -1 << "闹铃将按您的设定，不进行循环播放";
        QTest::newRow("5") << 5 << "闹铃将按您的设定，每隔5分钟响一次。";
        QTest::newRow("-3") << -3 << "闹铃将按您的设定，每隔-3分钟响一次。";
    }

    void ringModeLine()
    {
        QFETCH(int, interval);
        QFETCH(QString, text);
        m_interval = interval;
        QCOMPARE(m_supervisor->startSupervising(), text);
        QVERIFY(m_supervisor->isSupervising());
    }

    void hugeIntervalDoesNotOverflow()
    {
        // 40000000 minutes is 2400000000 seconds, which is above the int maximum of 2147483647, so
        // the countdown in seconds must clamp instead of wrapping.
        m_interval = 40000000; // minutes, as typed on the settings page
        m_supervisor->startSupervising();
        QCOMPARE(m_supervisor->countdown(), std::numeric_limits<int>::max());
    }

    void unplayableMusicFallsBackToDefault()
    {
        m_music.unplayable << QStringLiteral("/gone.mp3");
        ring(QStringLiteral("/gone.mp3"));
        QCOMPARE(m_music.played, QStringList{QStringLiteral("/app/sound/爱的纪念.mp3")});
        QVERIFY(m_music.stops >= 1); // what played before is stopped first
    }

    void intervalNRingsAgainAfterTheCountdown()
    {
        m_interval = 2;
        m_supervisor->startSupervising();
        ring();
        // While the fake still reports playing, a tick leaves the countdown unstarted; only the
        // end of the music starts the wait.
        m_supervisor->superviseTick();
        QVERIFY(!m_supervisor->isCountingDown()); // still playing

        m_music.playing = false; // the music ended
        m_supervisor->superviseTick();
        QVERIFY(m_supervisor->isCountingDown());
        QVERIFY(m_lineVisible);
        // An interval of 2 gives 2 × 60 = 120 seconds, and the line shows 120 at once, before any
        // countdownTick.
        QCOMPARE(m_lineText, QStringLiteral("系统将在120秒后再次响铃")); // from its first second

        m_supervisor->countdownTick();
        QCOMPARE(m_lineText, QStringLiteral("系统将在119秒后再次响铃"));
        for (int i = 0; i < 118; ++i)
            m_supervisor->countdownTick();
        QCOMPARE(m_lineText, QStringLiteral("系统将在1秒后再次响铃"));
        QCOMPARE(m_music.played.size(), 1);

        // The 120th tick (1 + 118 + 1) rings again, hides the line and reloads the countdown with
        // 120 for the next wait.
        m_supervisor->countdownTick();
        QVERIFY(!m_lineVisible);
        QCOMPARE(m_music.played.size(), 2); // from the beginning again
        QVERIFY(!m_supervisor->isCountingDown());
        QCOMPARE(m_supervisor->countdown(), 120);

        // The next wait shows its own figure too, not the last one of the previous wait.
        m_music.playing = false;
        m_supervisor->superviseTick();
        QVERIFY(m_lineVisible);
        QCOMPARE(m_lineText, QStringLiteral("系统将在120秒后再次响铃"));
    }

    void intervalBelowMinusOneRingsAgainEachTimeTheMusicEnds_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("-2") << -2;
        QTest::newRow("-60") << -60;
        // Every value below -1, down to the lowest int, restarts the music at each end with no
        // wait and no line.
        QTest::newRow("lowest") << std::numeric_limits<int>::min();
    }

    void intervalBelowMinusOneRingsAgainEachTimeTheMusicEnds()
    {
        QFETCH(int, interval);
        m_interval = interval;
        m_supervisor->startSupervising();
        ring();
        for (int end = 1; end <= 3; ++end) {
            m_music.playing = false;
            m_supervisor->superviseTick();
            QCOMPARE(m_music.played.size(), 1 + end);
            QVERIFY(!m_supervisor->isCountingDown());
            QVERIFY(!m_lineVisible);
        }
    }

    void intervalMinusOneRingsOnce()
    {
        m_interval = -1;
        m_supervisor->startSupervising();
        ring();
        m_music.playing = false;
        // This is counted after the music ends, so the check shows that the ticks themselves stop
        // the player once the single play is over.
        const int stopsBefore = m_music.stops;
        for (int i = 0; i < 5; ++i)
            m_supervisor->superviseTick();
        QCOMPARE(m_music.played.size(), 1);
        QVERIFY(m_music.stops > stopsBefore);
        QVERIFY(!m_supervisor->isCountingDown());
        QVERIFY(!m_lineVisible);
    }

    void intervalZeroRestartsAtEachEnd()
    {
        m_supervisor->startSupervising();
        ring();
        for (int i = 0; i < 3; ++i) {
            m_music.playing = false;
            m_supervisor->superviseTick();
        }
        // The 4 plays are the one from ring plus one restart for each of the three ends.
        QCOMPARE(m_music.played.size(), 4);
        QVERIFY(!m_supervisor->isCountingDown());
    }

    void intervalZeroWithoutAnySoundKeepsTryingWithoutACountdown()
    {
        m_music.unplayable << QStringLiteral("/music/a.mp3") << QStringLiteral("/app/sound/爱的纪念.mp3");
        m_supervisor->startSupervising();
        ring();
        for (int i = 0; i < 3; ++i)
            m_supervisor->superviseTick();
        // ring tries the music and then the default, which is 2 opens, and each of the three ticks
        // tries both again: 2 + 3 × 2 = 8.
        QCOMPARE(m_music.opened.size(), 8); // music and default, at the start and each second
        QVERIFY(!m_supervisor->isCountingDown());
        QVERIFY(!m_lineVisible);
    }

    void countdownNeverRunsBelowZero()
    {
        m_interval = 1;
        m_supervisor->startSupervising();
        ring();
        m_music.playing = false;
        m_supervisor->superviseTick();
        // The wait was loaded as 60 seconds and still runs its 60 ticks. The reload after the
        // ring, however, uses 0 × 60 = 0, as the countdown() check below shows.
        m_interval = 0; // changed on the settings page while waiting
        for (int i = 0; i < 60; ++i)
            m_supervisor->countdownTick();
        QCOMPARE(m_music.played.size(), 2);
        QVERIFY(!m_supervisor->isCountingDown());
        QCOMPARE(m_supervisor->countdown(), 0);

        // Changed back: the spent countdown does not run on below zero; the wait is the
        // interval now set.
        m_interval = 1;
        m_music.playing = false;
        // The next end reloads from the interval now set, 60 seconds, instead of counting on from
        // the spent 0.
        m_supervisor->superviseTick();
        QVERIFY(m_supervisor->isCountingDown());
        QCOMPARE(m_lineText, QStringLiteral("系统将在60秒后再次响铃"));
        for (int i = 0; i < 60; ++i)
            m_supervisor->countdownTick();
        QCOMPARE(m_music.played.size(), 3);
        QVERIFY(!m_supervisor->isCountingDown());
    }

    // A further reminder while the window is up starts over as a fresh showing does.
    void supervisingAgainForgetsTheWait()
    {
        m_interval = 2;
        m_supervisor->startSupervising();
        ring();
        m_music.playing = false;
        m_supervisor->superviseTick();
        for (int i = 0; i < 30; ++i)
            m_supervisor->countdownTick();
        QVERIFY(m_lineVisible);

        m_interval = 3;
        // Calling startSupervising again drops the running wait and reloads the countdown from the
        // new interval: 3 × 60 = 180.
        QCOMPARE(m_supervisor->startSupervising(),
                 QStringLiteral("闹铃将按您的设定，每隔3分钟响一次。"));
        QVERIFY(m_supervisor->isSupervising());
        QVERIFY(!m_supervisor->isCountingDown());
        QVERIFY(!m_lineVisible);
        QCOMPARE(m_supervisor->countdown(), 180);
    }

    void buttonsEndTheRinging_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("停止闹铃 pauses") << false;
        QTest::newRow("关闭闹铃 stops") << true;
    }

    void buttonsEndTheRinging()
    {
        QFETCH(bool, close);
        m_interval = 2;
        m_supervisor->startSupervising();
        ring();
        m_music.playing = false;
        m_supervisor->superviseTick();
        QVERIFY(m_lineVisible);
        const int stopsBefore = m_music.stops;
        if (close)
            m_supervisor->closeRinging();
        else
            m_supervisor->stopRinging();
        QVERIFY(!m_supervisor->isSupervising());
        QVERIFY(!m_supervisor->isCountingDown());
        QVERIFY(!m_lineVisible);
        // stopRinging pauses the player and closeRinging stops it; both end supervising and the
        // countdown and hide the line.
        QCOMPARE(m_music.pauses, close ? 0 : 1);
        QCOMPARE(m_music.stops, stopsBefore + (close ? 1 : 0));
    }
};

// Builds a QCoreApplication, which is enough for signals and slots without a GUI.
QTEST_GUILESS_MAIN(TestRingSupervisor)
#include "tst_ring_supervisor.moc"
