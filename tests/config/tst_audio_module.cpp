// The configuration program's audio layer as the module it loads once its window shows.

#include "audio_module.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

class TestAudioModule : public QObject
{
    Q_OBJECT
private slots:
    // With the real module, the guide sound opens and the text file does not; with a module path
    // that does not exist, even the guide sound fails to open.
    void openDecodesThroughTheModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("opened");
        QTest::newRow("the click") << YUESHI_AUDIO_MODULE << true << true;
        QTest::newRow("not a sound") << YUESHI_AUDIO_MODULE << false << false;
        QTest::newRow("no module") << "/nonexistent/yueshi_audio.so" << true << false;
    }
    void openDecodesThroughTheModule()
    {
        QFETCH(QString, module);
        QFETCH(bool, sound);
        QFETCH(bool, opened);
        // Flushed so the decoder finds the text on disk when it opens the file by name.
        QTemporaryFile text;
        QVERIFY(text.open());
        text.write("no sound in here, only text that no decoder reads");
        text.flush();

        AudioModule audio(module);
        DeferredSoundPlayer player(audio);
        // Nothing to stop yet: no channel is made for it.
        player.stop();
        // The guide sound is read from the Qt resource system, not from disk.
        QCOMPARE(player.open(sound ? QStringLiteral(":/config/guide.wav") : text.fileName()), opened);
        player.play();
        player.pause();
        QVERIFY(!player.isPlaying());
        // After pause, in every row, nothing is playing and the spectrum is all zeros.
        QCOMPARE(player.spectrum(), (std::array<float, 512>{}));
    }

    void loadInBackgroundSaysWhenItIsOver_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("channel");
        QTest::newRow("module") << YUESHI_AUDIO_MODULE << true;
        QTest::newRow("no module") << "/nonexistent/yueshi_audio.so" << false;
    }
    void loadInBackgroundSaysWhenItIsOver()
    {
        QFETCH(QString, module);
        QFETCH(bool, channel);
        AudioModule audio(module);
        QSignalSpy loaded(&audio, &AudioModule::loaded);
        // Called twice, yet loaded must fire exactly once.
        audio.loadInBackground();
        audio.loadInBackground();
        QVERIFY(loaded.wait(10000));
        const std::unique_ptr<SoundPlayer> player = audio.createChannel();
        QCOMPARE(bool(player), channel);
        if (player)
            QVERIFY(player->open(QStringLiteral(":/config/guide.wav")));
        // Lets any queued second emission arrive before the count is checked.
        QTest::qWait(0);
        QCOMPARE(loaded.count(), 1);
    }

    // Opening right after loadInBackground, before loaded fires, must still succeed, so open waits
    // for the load rather than failing.
    void aChannelAskedForDuringTheLoadWaitsForIt()
    {
        AudioModule audio(QStringLiteral(YUESHI_AUDIO_MODULE));
        QSignalSpy loaded(&audio, &AudioModule::loaded);
        audio.loadInBackground();
        DeferredSoundPlayer player(audio);
        QVERIFY(player.open(QStringLiteral(":/config/guide.wav")));
        QVERIFY(loaded.wait(10000));
    }
};

// A GUI-less application is enough for signals and for the event loop that QSignalSpy::wait runs.
QTEST_GUILESS_MAIN(TestAudioModule)
#include "tst_audio_module.moc"
