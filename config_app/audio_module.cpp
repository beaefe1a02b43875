/*
 * Loads the audio layer's shared library and makes sound channels from the factory function it
 * exports, either early on a worker thread or on first demand. loadInBackground runs load through
 * std::async and posts loaded() back to the object's own thread once it is done. createChannel
 * takes the factory from that future, or loads the library itself when no background load was
 * started, and caches the result in m_factory. DeferredSoundPlayer asks the module for a channel
 * only on its first open and passes every call on to that channel, doing nothing while it has
 * none.
 */
#include "audio_module.h"

#include <QLibrary>

namespace {
// Exported by audio_module_entry.cpp.
constexpr char kFactoryName[] = "yueshiCreateSoundPlayer";
} // namespace

AudioModule::AudioModule(QString path, QObject* parent) : QObject(parent), m_path(std::move(path))
{
}

AudioModule::~AudioModule()
{
    // The worker captures this, so waiting here keeps it from running against a destroyed object.
    if (m_loading.valid())
        m_loading.wait();
}

void AudioModule::loadInBackground()
{
    // After get() the future is no longer valid, so m_factory being set is what marks a load that
    // has already finished.
    if (m_loading.valid() || m_factory)
        return;
    // The path is captured by copy, so the thread never reads a member.
    m_loading = std::async(std::launch::async, [this, path = m_path] {
        const Factory factory = load(path);
        QMetaObject::invokeMethod(this, &AudioModule::loaded, Qt::QueuedConnection);
        return factory;
    });
}

std::unique_ptr<SoundPlayer> AudioModule::createChannel()
{
    if (!m_factory)
        m_factory = m_loading.valid() ? m_loading.get() : load(m_path);
    return *m_factory ? std::unique_ptr<SoundPlayer>((*m_factory)()) : nullptr;
}

AudioModule::Factory AudioModule::load(const QString& path)
{
    QLibrary library(path); // its destruction leaves the module loaded
    if (!library.load()) {
        qWarning("no sound: %s", qPrintable(library.errorString()));
        return nullptr;
    }
    // resolve gives null when the symbol is missing, and createChannel then returns null as well.
    return reinterpret_cast<Factory>(library.resolve(kFactoryName));
}

bool DeferredSoundPlayer::open(const QString& path)
{
    if (!m_asked) {
        m_asked = true;
        m_channel = m_module.createChannel();
    }
    return m_channel && m_channel->open(path);
}

// Nothing was opened before the channel exists, so without it there is nothing to play or stop.
void DeferredSoundPlayer::play()
{
    if (m_channel)
        m_channel->play();
}

void DeferredSoundPlayer::stop()
{
    if (m_channel)
        m_channel->stop();
}

void DeferredSoundPlayer::pause()
{
    if (m_channel)
        m_channel->pause();
}

bool DeferredSoundPlayer::isPlaying() const
{
    return m_channel && m_channel->isPlaying();
}

std::array<float, 512> DeferredSoundPlayer::spectrum() const
{
    return m_channel ? m_channel->spectrum() : std::array<float, 512>{};
}
