/*
 * Plays one sound, or a list of clips in turn, through an AudioEngine on a thread that is created
 * on the first start and torn down in shutdown(). Each call into the engine is a blocking queued
 * invocation, so it returns only after the audio thread has acted. m_stream numbers every start
 * and is raised again by stop and pause. An end report that carries an older number is dropped, so
 * a sound that was replaced or stopped never reports having finished. m_playing and the monitor
 * are shared with the engine across threads.
 */
#include "audio_channel.h"

#include "audio_decoder.h"
#include "audio_engine.h"
#include "playback_monitor.h"
#include "fft_analyzer.h"

#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

AudioChannel::AudioChannel(QObject* parent)
    : SoundChannel(parent), m_monitor(std::make_unique<PlaybackMonitor>()),
      m_analyzer(std::make_unique<FftAnalyzer>())
{
    // Ending the process with a stream still open can trip the sound server's client library.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AudioChannel::shutdown);
}

AudioChannel::~AudioChannel()
{
    shutdown();
}

bool AudioChannel::open(const QString& fileOrResource)
{
    stop();
    m_current.clear();
    AudioDecoder probe;
    // The probe decodes up to its first samples to prove the file plays, then it is destroyed when
    // this function returns; playback later opens the file again.
    if (!probe.open(fileOrResource, 44100, 2))
        return false;
    m_current = fileOrResource;
    return true;
}

void AudioChannel::play()
{
    if (!m_current.isEmpty())
        startStream({m_current}, Kind::Music);
}

void AudioChannel::stop()
{
    // Raising the number before stopping makes stale any ended() report for the old stream that is
    // already queued to this thread.
    ++m_stream;
    if (m_engine)
        QMetaObject::invokeMethod(m_engine, &AudioEngine::stop, Qt::BlockingQueuedConnection);
}

void AudioChannel::pause()
{
    ++m_stream;
    if (m_engine)
        QMetaObject::invokeMethod(m_engine, &AudioEngine::pause, Qt::BlockingQueuedConnection);
}

bool AudioChannel::isPlaying() const
{
    return m_playing.load();
}

qint64 AudioChannel::positionMs() const
{
    return m_monitor->heardUSecs() / 1000;
}

std::array<float, 512> AudioChannel::spectrum() const
{
    std::array<float, kSpectrumWindow> samples;
    // `{}` value-initialises the array, so callers get 512 zeros.
    if (!m_playing.load() || !m_monitor->recentSamples(samples))
        return {};
    return m_analyzer->analyze(samples);
}

void AudioChannel::playClipsInOrder(const QStringList& clips)
{
    // A start that fails still reports clipsFinished(), on a later turn of the event loop rather
    // than inside this call; the number check drops that report if another start or a stop came in
    // between.
    if (startStream(clips, Kind::Clips))
        return;
    const quint64 stream = m_stream;
    QTimer::singleShot(0, this, [this, stream] {
        if (stream == m_stream)
            emit clipsFinished();
    });
}

bool AudioChannel::startStream(const QStringList& names, Kind kind)
{
    stop();
    const quint64 stream = ++m_stream;
    m_kind = kind;
    // After shutdown() this returns false and never creates the thread again.
    if (m_shutDown || names.isEmpty())
        return false;
    // Asked only now: Qt does not reconnect to a sound server missing at its first use.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("audio"));
        // The engine has no parent so that it can be moved to the thread; it is deleted through
        // deleteLater when the thread finishes.
        m_engine = new AudioEngine(m_monitor.get(), &m_playing);
        m_engine->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
        connect(m_engine, &AudioEngine::ended, this, &AudioChannel::onEnded);
        m_thread->start(QThread::HighPriority);
    }
    bool started = false;
    // The blocking connection keeps device and names, which the lambda captures by reference,
    // alive until start has returned on the audio thread.
    QMetaObject::invokeMethod(
        m_engine, [&] { return m_engine->start(device, names, stream); },
        Qt::BlockingQueuedConnection, &started);
    return started;
}

void AudioChannel::onEnded(quint64 stream)
{
    if (stream != m_stream)
        return; // stopped or replaced after the end was reported
    if (m_kind == Kind::Music)
        emit finished();
    else
        emit clipsFinished();
}

void AudioChannel::shutdown()
{
    stop();
    m_shutDown = true;
    if (!m_thread)
        return;
    // quit() and then wait() let the thread finish, which runs the engine's deleteLater before the
    // thread object is deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_engine = nullptr; // deleted as its thread finished
}
