#pragma once

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

// Records what the null sink ci_null of tools/with-sound-server.sh plays, from its monitor, as
// mono 16-bit samples at 44100 Hz.
class SinkRecorder
{
public:
    static constexpr int kRate = 44100;

    ~SinkRecorder() { stop(); }

    // To a WAVE file, or with an empty path to nowhere: a low-latency reader alone keeps the
    // null sink from working in two-second blocks. Returns once the server lists the reader.
    bool start(const QString& wavePath = QString())
    {
        const int before = sourceOutputs();
        m_process = std::make_unique<QProcess>();
        m_process->setStandardOutputFile(QProcess::nullDevice());
        QStringList arguments{QStringLiteral("--device=ci_null.monitor"),
                              QStringLiteral("--latency-msec=20")};
        if (wavePath.isEmpty())
            arguments << QStringLiteral("--raw");
        else
            arguments << QStringLiteral("--file-format=wav") << QStringLiteral("--format=s16le")
                      << QStringLiteral("--rate=%1").arg(kRate) << QStringLiteral("--channels=1")
                      << wavePath;
        m_process->start(QStringLiteral("parecord"), arguments);
        return m_process->waitForStarted() &&
               QTest::qWaitFor([before] { return sourceOutputs() > before; }, 5000);
    }

    // parecord completes the file on SIGTERM.
    bool stop()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return true;
        m_process->terminate();
        return m_process->waitForFinished();
    }

    static int sourceOutputs()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                              QStringLiteral("source-outputs")});
        pactl.waitForFinished();
        return int(pactl.readAllStandardOutput().count('\n'));
    }

    static std::vector<qint16> samples(const QString& wavePath)
    {
        QFile file(wavePath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray wave = file.readAll();
        const qsizetype data = wave.indexOf("data");
        if (data < 0)
            return {};
        const auto* first = reinterpret_cast<const qint16*>(wave.constData() + data + 8);
        return {first, first + (wave.size() - data - 8) / 2};
    }

private:
    std::unique_ptr<QProcess> m_process;
};

// Where the sound is in a recording: the first and last sample above the threshold, and the
// quiet stretches of at least minGap samples between them.
struct HeardSound
{
    qsizetype first = -1;
    qsizetype last = -1;
    int gaps = 0;
    qint16 peak = 0;

    bool heard() const { return first >= 0; }
    qsizetype span() const { return heard() ? last - first + 1 : 0; }

    static HeardSound of(const std::vector<qint16>& samples, qint16 threshold, qsizetype minGap)
    {
        HeardSound sound;
        for (qsizetype i = 0; i < qsizetype(samples.size()); ++i) {
            const auto level = qint16(std::min(std::abs(int(samples[i])), 32767));
            sound.peak = std::max(sound.peak, level);
            if (level > threshold) {
                sound.last = i;
                if (sound.first < 0)
                    sound.first = i;
            }
        }
        qsizetype quiet = 0;
        for (qsizetype i = sound.first; sound.heard() && i <= sound.last; ++i) {
            if (std::abs(int(samples[i])) > threshold) {
                if (quiet >= minGap)
                    ++sound.gaps;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return sound;
    }
};
