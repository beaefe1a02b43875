#include "audio_channel.h"
#include "balloon.h"
#include "sink_recorder.h"
#include "test_support.h"
#include "time_announcer.h"
#include "voice_clips.h"
#include "voice_sequence.h"
#include "wave_header.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Every clip the sequence can ask for, over all minutes of a day.
QStringList allSequenceClips()
{
    QSet<QString> names;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        for (const QString& clip : TimeAnnouncer::clipsFor(QTime(minute / 60, minute % 60)))
            names.insert(clip);
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

QByteArray clipFile(const QString& clip)
{
    QFile file(voiceClipPrefix() + clip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class NoBalloon final : public Balloon
{
public:
    void show(const QString&, const QString&) override {}
};

} // namespace

// The embedded clips, said through the real audio layer and heard on the sound server of
// tools/run-tests.sh.
class TestSpokenTimeAudible : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SinkRecorder m_keepAwake;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        QVERIFY2(info.waitForFinished() && info.exitCode() == 0,
                 "needs a sound server: run through tools/run-tests.sh");
        QVERIFY(m_keepAwake.start());
        // The block under way when the reader came ends before the first sound of a test.
        AudioChannel channel;
        QSignalSpy finished(&channel, &AudioChannel::finished);
        QVERIFY(channel.open(voiceClipPrefix() + QStringLiteral("0wav")));
        channel.play();
        QVERIFY(finished.wait(5000));
    }

    // Under the very names the sequence plays, in the codings of the originals: mono 22050 Hz,
    // 8-bit PCM, "pmwav" 4-bit IMA ADPCM.
    void everyClipIsEmbedded_data()
    {
        QTest::addColumn<QString>("clip");
        const QStringList clips = allSequenceClips();
        QCOMPARE(clips.size(), 24);
        for (const QString& clip : clips)
            QTest::newRow(qPrintable(clip)) << clip;
    }

    void everyClipIsEmbedded()
    {
        QFETCH(QString, clip);
        const auto header = readWaveHeader(clipFile(clip));
        QVERIFY2(header, "missing or not a WAVE file");
        QCOMPARE(header->channels, 1);
        QCOMPARE(header->sampleRate, 22050);
        const bool adpcm = clip == QLatin1String("pmwav");
        QCOMPARE(header->formatTag, adpcm ? 0x11 : 1);
        QCOMPARE(header->bitsPerSample, adpcm ? 4 : 8);
        QVERIFY(header->seconds() > 0.1 && header->seconds() < 1.5);

        AudioChannel channel;
        QVERIFY(channel.open(voiceClipPrefix() + clip));
    }

    // The pause between two clips: 100 ms of silence.
    void pauseIsSilent()
    {
        const QByteArray file = clipFile(VoiceSequence::kPauseClip);
        const auto header = readWaveHeader(file);
        QVERIFY(header);
        QCOMPARE(header->frames * 1000, qint64(VoiceSequence::kPauseMs) * header->sampleRate);
        QCOMPARE(header->bitsPerSample, 8);
        const QByteArray samples = file.mid(file.indexOf("data") + 8, header->frames);
        QVERIFY(std::ranges::all_of(samples, [](char sample) { return quint8(sample) == 128; }));
    }

    // The spoken time is heard whole, each clip after a pause, without holding up the caller.
    void spokenTimeIsHeard()
    {
        AudioChannel channel;
        VoiceSequence voice(channel, voiceClipPrefix());
        QSignalSpy finished(&voice, &VoiceSequence::finished);
        const QStringList clips = TimeAnnouncer::clipsFor(QTime(14, 5));
        double clipSeconds = 0;
        for (const QString& clip : clips)
            clipSeconds += readWaveHeader(clipFile(clip))->seconds();

        const QString recording = m_dir.filePath(QStringLiteral("spoken.wav"));
        SinkRecorder recorder;
        QVERIFY(recorder.start(recording));
        voice.speak(clips);
        // Back at once, the first clip sounding.
        QVERIFY(channel.isPlaying());
        QVERIFY(voice.isSpeaking());
        QVERIFY(finished.wait(20'000));
        QVERIFY(recorder.stop());

        constexpr qint16 kThreshold = 330; // 1 % of full scale
        const HeardSound sound = HeardSound::of(SinkRecorder::samples(recording), kThreshold,
                                                SinkRecorder::kRate * 60 / 1000);
        QVERIFY2(sound.heard(), "nothing reached the sound server");
        QVERIFY2(sound.peak > 16000, qPrintable(QString::number(sound.peak)));
        // All of it, not the first clip alone; and a pause after each clip but the last.
        QVERIFY2(sound.span() >= 0.9 * clipSeconds * SinkRecorder::kRate,
                 qPrintable(QStringLiteral("%1 samples heard").arg(sound.span())));
        QVERIFY2(sound.gaps >= clips.size() - 1,
                 qPrintable(QStringLiteral("%1 pauses").arg(sound.gaps)));
    }

    // Voice and balloon at 13:00: "pmwav" already sounds when the balloon comes.
    void firstClipSoundsBeforeTheBalloon()
    {
        class CheckingBalloon final : public Balloon
        {
          public:
            explicit CheckingBalloon(const AudioChannel& channel) : m_channel(channel) {}
            void show(const QString&, const QString&) override
            {
                soundingAtShow = m_channel.isPlaying();
                ++shown;
            }
            bool soundingAtShow = false;
            int shown = 0;

          private:
            const AudioChannel& m_channel;
        };

        AudioChannel channel;
        VoiceSequence voice(channel, voiceClipPrefix());
        QSignalSpy started(&voice, &VoiceSequence::started);
        QSignalSpy finished(&voice, &VoiceSequence::finished);
        CheckingBalloon balloon(channel);
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(13, 0)));
        TimeAnnouncer announcer(clock, voice, balloon, [] { return true; });
        announcer.setMode(QStringLiteral("1"));
        announcer.tick();

        QCOMPARE(balloon.shown, 1);
        QVERIFY(balloon.soundingAtShow);
        QCOMPARE(started.size(), 1);
        const QString prefix = voiceClipPrefix();
        QCOMPARE(started.at(0).at(0).toStringList(),
                 (QStringList{prefix + "pmwav", prefix + "pause", prefix + "1wav", prefix + "pause",
                              prefix + "POINTwav"}));
        QVERIFY(finished.wait(20'000));
    }
};

QTEST_GUILESS_MAIN(TestSpokenTimeAudible)
#include "tst_spoken_time_audible.moc"
