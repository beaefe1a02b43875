#include "audio_channel.h"
#include "reminder_window.h"
#include "ring_supervisor.h"
#include "settings_file.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The real channel, counting the sounds asked of it: each second of ringing tries again.
class CountingPlayer final : public SoundPlayer
{
  public:
    bool open(const QString& path) override
    {
        ++opens;
        return m_channel.open(path);
    }
    void play() override { m_channel.play(); }
    void stop() override { m_channel.stop(); }
    void pause() override { m_channel.pause(); }
    bool isPlaying() const override { return m_channel.isPlaying(); }
    std::array<float, 512> spectrum() const override { return m_channel.spectrum(); }

    int opens = 0;

  private:
    AudioChannel m_channel;
};

} // namespace

// Run with PULSE_SERVER naming a server that does not exist.
class TestReminderNoSound : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsAndNothingHangs()
    {
        QTemporaryDir dir;
        SettingsFile settings(dir.filePath(QStringLiteral("config.ini")));
        CountingPlayer music;
        ReminderWindow window(music, settings, [] { return 0; }, QStringLiteral(YUESHI_PAGE_PROGRAM));

        window.showReminder(QStringLiteral(YUESHI_DEFAULT_MUSIC), QStringLiteral("没有声音也要提醒"), std::nullopt);
        QVERIFY(window.isVisible());
        QCOMPARE(window.findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText(),
                 QStringLiteral("没有声音也要提醒"));
        QVERIFY(!music.isPlaying());

        // Ringing continuously tries again each second, without a countdown and without blocking.
        for (int i = 0; i < 3; ++i)
            window.supervisor().superviseTick();
        QVERIFY(!window.supervisor().isCountingDown());
        // The real timers run too: two more tries by them, and the window still rings.
        const int opens = music.opens;
        QTRY_VERIFY_WITH_TIMEOUT(music.opens >= opens + 2, 10000);
        QVERIFY(window.isVisible());
        QVERIFY(window.supervisor().isSupervising());
        QVERIFY(!window.supervisor().isCountingDown());
    }
};

QTEST_MAIN(TestReminderNoSound)
#include "tst_reminder_no_sound.moc"
