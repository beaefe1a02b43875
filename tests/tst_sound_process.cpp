// The agent's sounds as the sound process plays them: the message stream between the two, and
// the real yueshi_sound under the test command's sound server.
#include "remote_sound_channel.h"
#include "sound_messages.h"
#include "sound_process.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <sys/stat.h>

Q_DECLARE_METATYPE(SoundMessage)

namespace {

const QString kProgram = QStringLiteral(YUESHI_SOUND_PROGRAM);
const QString kDefaultMusic = QStringLiteral(YUESHI_DEFAULT_MUSIC);
// A linger far shorter than the 1500 ms tone, used by the tests that watch the process end on its
// own.
constexpr int kShortLingerMs = 300;

// A mono 16-bit sine of the given length.
void writeTone(const QString& path, int ms)
{
    const int rate = 44100;
    // 44100 samples per second; for example, 1500 ms gives 66150 samples, which take 132300 bytes.
    const int samples = rate * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(12000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts the 36 header bytes that follow this field, plus the data.
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    // The format chunk: size 16, PCM, one channel, the rate, the bytes per second (rate times 2),
    // 2 bytes per frame and 16 bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    QFile file(path);
    // On failure, QVERIFY returns from this helper only; the calling test goes on, but the failure
    // is recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header + pcm);
}

bool anyLevel(const std::array<float, 512>& levels)
{
    // The 0.01 floor keeps near-silent values from counting as sound.
    return std::ranges::any_of(levels, [](float level) { return level > 0.01f; });
}

} // namespace

class TestSoundProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString tone(int ms)
    {
        const QString path = m_dir.filePath(QStringLiteral("tone%1.wav").arg(ms));
        // Each length is written once into the test object's temporary directory and reused by
        // later tests.
        if (!QFile::exists(path))
            writeTone(path, ms);
        return path;
    }

private slots:
    void messagesSurviveAnySplit_data()
    {
        QTest::addColumn<int>("chunk");
        // Sizes range from single bytes up to one chunk larger than the whole stream, which
        // arrives in one append.
        for (int chunk : {1, 3, 7, 100, 1 << 20})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes at a time").arg(chunk))) << chunk;
    }

    void messagesSurviveAnySplit()
    {
        QFETCH(int, chunk);
        QByteArray levels(2048, Qt::Uninitialized);
        // 7 shares no factor with 256, so i * 7 cut to a byte takes every byte value.
        for (int i = 0; i < levels.size(); ++i)
            levels[i] = char(i * 7);
        // The messages carry a path with a space, a newline, quotes and non-ASCII text, a second
        // field above the signed 32-bit range, a list of two strings, and empty fields.
        const QList<SoundMessage> sent{
            {0, 1, SoundCommands::kOpen, {QStringLiteral("/音乐/a b\n'c'.mp3")}, {}},
            {2, 4000000000u, SoundCommands::kLevels, {}, levels},
            {7, 2, SoundCommands::kClips, {QStringLiteral(":/voice/0wav"), QStringLiteral(":/voice/pause")}, {}},
            {1, 3, SoundCommands::kStop, {}, {}}};
        QByteArray stream;
        for (const SoundMessage& message : sent)
            stream += encodeSoundMessage(message);

        SoundMessageReader reader;
        QList<SoundMessage> received;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.mid(at, chunk));
            // One append may complete none, one or several messages, so the reader is drained
            // after each append.
            while (std::optional<SoundMessage> message = reader.next())
                received << *message;
        }
        QCOMPARE(received, sent);
        QVERIFY(!reader.isBroken());
    }

    void garbageBreaksTheStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("length beyond any message") << QByteArray::fromHex("7fffffff00");
        QTest::newRow("fields that do not parse") << QByteArray::fromHex("00000003ffffff");
    }

    void garbageBreaksTheStream()
    {
        QFETCH(QByteArray, bytes);
        SoundMessageReader reader;
        reader.append(bytes);
        // The reader gives no message and reports itself broken, rather than waiting for bytes
        // that could never complete a message.
        QVERIFY(!reader.next());
        QVERIFY(reader.isBroken());
    }

    void openTellsWhetherItCanBePlayed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("playable");
        QTest::newRow("the default music") << kDefaultMusic << true;
        QTest::newRow("a spoken clip of the program") << QStringLiteral(":/voice/0wav") << true;
        QTest::newRow("the chime") << QStringLiteral(":/agent/sound/chimes.wav") << true;
        QTest::newRow("missing") << QStringLiteral("/nowhere/a.mp3") << false;
        QTest::newRow("not a sound") << QStringLiteral(YUESHI_TESTS_DIR "/tst_sound_process.cpp") << false;
        // "fifo" is a marker that the test replaces with a real FIFO in the temporary directory.
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << false;
    }

    void openTellsWhetherItCanBePlayed()
    {
        QFETCH(QString, path);
        QFETCH(bool, playable);
        if (path == QLatin1String("fifo")) {
            path = m_dir.filePath(QStringLiteral("fifo"));
            // A FIFO already left in the directory by an earlier run of this row is accepted.
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || errno == EEXIST);
        }
        SoundProcess process(kProgram);
        RemoteSoundChannel channel(process, 0);
        QCOMPARE(channel.open(path), playable);
        // Opening alone never starts playback.
        QVERIFY(!channel.isPlaying());
    }

    void musicPlaysToItsEndHoldingTheProcess()
    {
        // The linger is far shorter than the sound: only a playing channel keeps it running.
        SoundProcess process(kProgram, kShortLingerMs);
        RemoteSoundChannel channel(process, 0);
        QSignalSpy finished(&channel, &SoundChannel::finished);
        QVERIFY(channel.open(tone(1500)));
        channel.play();
        QVERIFY(channel.isPlaying());
        // QTRY is needed because the levels arrive from the process some time after play.
        QTRY_VERIFY(anyLevel(channel.spectrum()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!channel.isPlaying());
        QVERIFY(!anyLevel(channel.spectrum()));
        // After the sound ends, the process still runs for its linger.
        QVERIFY(process.isRunning());
        // Then it lingers a moment and ends; a new sound starts a new one.
        const qint64 first = process.processId();
        QTRY_VERIFY(!process.isRunning());
        QVERIFY(channel.open(tone(200)));
        // A new process id shows that open started a fresh process.
        QVERIFY(process.processId() != first);
    }

    void stoppedMusicReportsNoEnd()
    {
        SoundProcess process(kProgram);
        RemoteSoundChannel music(process, 0);
        RemoteSoundChannel other(process, 1);
        QSignalSpy finished(&music, &SoundChannel::finished);
        QVERIFY(music.open(tone(300)));
        music.play();
        music.stop();
        QVERIFY(!music.isPlaying());
        // Another channel's sound, longer than the stopped one, heard to its end meanwhile.
        QSignalSpy otherFinished(&other, &SoundChannel::finished);
        // The other tone is longer than the stopped 300 ms one, so an end report for the stopped
        // sound would have come by the time this one finishes.
        QVERIFY(other.open(tone(800)));
        other.play();
        QTRY_COMPARE_WITH_TIMEOUT(otherFinished.count(), 1, 10000);
        QCOMPARE(finished.count(), 0);
    }

    void chainOfClipsReportsItsEnd_data()
    {
        QTest::addColumn<QStringList>("clips");
        QTest::newRow("clips and a pause") << QStringList{":/voice/0wav", ":/voice/pause", ":/voice/1wav"};
        // A chain with nothing playable, or no clips at all, must still report its end once, so a
        // caller waiting for it is never left hanging.
        QTest::newRow("nothing playable") << QStringList{"/nowhere/a.wav"};
        QTest::newRow("no clips") << QStringList{};
    }

    void chainOfClipsReportsItsEnd()
    {
        QFETCH(QStringList, clips);
        SoundProcess process(kProgram);
        RemoteSoundChannel channel(process, 2);
        QSignalSpy over(&channel, &SoundChannel::clipsFinished);
        channel.playClipsInOrder(clips);
        QTRY_COMPARE_WITH_TIMEOUT(over.count(), 1, 10000);
        QVERIFY(!channel.isPlaying());
    }

    void chainCutOffByACrashIsOver()
    {
        SoundProcess process(kProgram);
        RemoteSoundChannel channel(process, 1);
        QSignalSpy over(&channel, &SoundChannel::clipsFinished);
        channel.playClipsInOrder({tone(5000)});
        QVERIFY(channel.isPlaying());
        // Kills the process while the 5000 ms tone is still playing.
        QVERIFY(::kill(pid_t(process.processId()), SIGKILL) == 0);
        QTRY_COMPARE(over.count(), 1);
        QVERIFY(!channel.isPlaying());
        // The next sound starts a new process.
        QVERIFY(channel.open(tone(200)));
    }

    void missingProgramPlaysNothingAndHangsNothing()
    {
        // A program path inside the temporary directory that does not exist.
        SoundProcess process(m_dir.filePath(QStringLiteral("no_such_program")));
        RemoteSoundChannel channel(process, 0);
        QSignalSpy over(&channel, &SoundChannel::clipsFinished);
        QVERIFY(!channel.open(kDefaultMusic));
        channel.play();
        QVERIFY(!channel.isPlaying());
        channel.playClipsInOrder({QStringLiteral(":/voice/0wav")});
        QVERIFY(!channel.isPlaying());
        // Even with no process, the chain reports its end.
        QTRY_COMPARE(over.count(), 1);
    }

    void preparedProcessEndsWhenNothingCame()
    {
        SoundProcess process(kProgram, kShortLingerMs);
        // prepare starts the process before any message is sent; since nothing comes, it ends
        // after the short linger.
        process.prepare();
        QVERIFY(process.isRunning());
        QTRY_VERIFY(!process.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSoundProcess)
#include "tst_sound_process.moc"
