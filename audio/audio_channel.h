#pragma once

#include "sound_channel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>

class AudioEngine;
class PlaybackMonitor;
class QThread;
class FftAnalyzer;

// One current sound of a program (the preview of the listen buttons, the music of a
// reminder): decoded with FFmpeg, played through the default output on a thread of its own,
// so a busy user-interface thread never makes it stutter.
//
// The output is created when something is first played, not before, and everything works
// without a sound server: play() then leaves the channel stopped at once. The sound stops
// and the thread ends before the application quits, or when the channel is destroyed.
class AudioChannel : public SoundChannel
{
    Q_OBJECT
public:
    explicit AudioChannel(QObject* parent = nullptr);
    ~AudioChannel() override;

    // Stops the current sound and makes the file or Qt resource (":/...") current. Any
    // format FFmpeg reads; false at once for a missing, empty or undecodable file, and
    // then nothing is current.
    bool open(const QString& fileOrResource) override;
    // Plays the current sound from its start.
    void play() override;
    void stop() override;
    // Holds the position; isPlaying() turns false, and play() starts over.
    void pause() override;
    bool isPlaying() const override;
    // The position heard now in the sound played last.
    qint64 positionMs() const;

    // 512 magnitudes of the last 1,024 samples heard, bin k at k * 44100 / 1024 Hz; a
    // full-scale sine reads about 1.0 in its bin. All zeros while nothing plays.
    std::array<float, 512> spectrum() const override;

    void playClipsInOrder(const QStringList& clips) override;

private:
    enum class Kind { Music, Clips };

    bool startStream(const QStringList& names, Kind kind);
    void onEnded(quint64 stream);
    void shutdown();

    QString m_current;
    std::unique_ptr<PlaybackMonitor> m_monitor;
    std::unique_ptr<FftAnalyzer> m_analyzer;
    std::atomic<bool> m_playing{false};
    QThread* m_thread = nullptr;
    AudioEngine* m_engine = nullptr;
    quint64 m_stream = 0;
    Kind m_kind = Kind::Music;
    bool m_shutDown = false;
};
