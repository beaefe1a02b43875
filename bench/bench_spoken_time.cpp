// The spoken time at 14:05 as the agent says it, through a sound process started for it, and
// as heard at the sound server's monitor: from the first sound of the first clip to the last
// sound of the last, against the clips' own length plus the pauses between them; and from the
// request to the end of the chain, which includes starting the sound process. Run under a
// sound server whose default output is the null sink ci_null:
//   dbus-run-session -- tools/with-sound-server.sh build/bench/bench_spoken_time
#include "bench_report.h"
#include "remote_sound_channel.h"
#include "sound_process.h"
#include "sink_recorder.h"
#include "time_announcer.h"
#include "voice_clips.h"
#include "voice_sequence.h"
#include "wave_header.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr double kGoalMs = 300;
constexpr qint16 kThreshold = 330; // 1 % of full scale

double clipMs(const QString& clip)
{
    QFile file(voiceClipPrefix() + clip);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto header = readWaveHeader(file.readAll());
    return header ? header->seconds() * 1000 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;

    const QStringList clips = TimeAnnouncer::clipsFor(QTime(14, 5));
    double expectedMs = (clips.size() - 1) * VoiceSequence::kPauseMs;
    for (const QString& clip : clips)
        expectedMs += clipMs(clip);

    SinkRecorder keepAwake;
    if (!keepAwake.start()) {
        out << "FAILED: no sound server with the null sink ci_null (see "
               "tools/with-sound-server.sh)\n";
        return 1;
    }
    {
        // The null sink's block under way when the reader came passes with a first, unmeasured run.
        SoundProcess process(QStringLiteral(YUESHI_SOUND_PROGRAM));
        RemoteSoundChannel channel(process, 2);
        VoiceSequence voice(channel, voiceClipPrefix());
        QSignalSpy finished(&voice, &VoiceSequence::finished);
        voice.speak(clips);
        finished.wait(20'000);
    }

    out << "clips " << clips.join(u' ') << "\nclips and pauses: " << qRound(expectedMs) << " ms\n";
    std::vector<double> differences;
    for (int run = 0; run < kRuns; ++run) {
        // As at a quarter hour: no sound process runs when the time is to be said.
        SoundProcess process(QStringLiteral(YUESHI_SOUND_PROGRAM));
        RemoteSoundChannel channel(process, 2);
        VoiceSequence voice(channel, voiceClipPrefix());
        QSignalSpy finished(&voice, &VoiceSequence::finished);
        QSignalSpy started(&voice, &VoiceSequence::started);
        const QString recording = dir.filePath(QStringLiteral("run%1.wav").arg(run));
        SinkRecorder recorder;
        if (!recorder.start(recording)) {
            out << "FAILED: cannot record the sink's monitor\n";
            return 1;
        }
        QElapsedTimer sequence;
        sequence.start();
        voice.speak(clips);
        const bool ended = finished.wait(20'000);
        const qint64 sequenceMs = sequence.elapsed();
        recorder.stop();

        const HeardSound sound = HeardSound::of(SinkRecorder::samples(recording), kThreshold,
                                                SinkRecorder::kRate * 60 / 1000);
        if (!ended || started.size() != 1 || !sound.heard()) {
            out << "FAILED: run " << run + 1 << ": " << (started.isEmpty() ? "not" : "")
                << " started, " << (sound.heard() ? "some" : "no") << " sound heard\n";
            return 1;
        }
        const double heardMs = sound.span() * 1000.0 / SinkRecorder::kRate;
        differences.push_back(heardMs - expectedMs);
        reportValue(out, QStringLiteral("14:05 spoken: request to the end of the chain, over clips and pauses"),
                    QStringLiteral("ms"), QStringLiteral("<%1").arg(kGoalMs), sequenceMs - expectedMs);
        out << "run " << run + 1 << ": heard " << qRound(heardMs) << " ms ("
            << qRound(heardMs - expectedMs) << " ms over the clips and pauses), " << sound.gaps
            << " pauses heard, sequence " << sequenceMs << " ms\n";
        out.flush();
    }
    std::ranges::sort(differences);
    const double median = differences[differences.size() / 2];
    const double worst = std::max(std::abs(differences.front()), std::abs(differences.back()));
    out << "difference: median " << qRound(median) << " ms, worst " << qRound(worst)
        << " ms (goal: within " << kGoalMs << " ms)\n";
    for (double value : differences)
        reportValue(out, QStringLiteral("14:05 spoken: heard span against clips and pauses"),
                    QStringLiteral("ms"), QStringLiteral("±%1").arg(kGoalMs), value);
    // A value outside the goal is reported as such in the table: the run itself happened.
    if (worst > kGoalMs)
        out << "outside the goal\n";
    return 0;
}
