#include "remote_sound_channel.h"

#include "sound_messages.h"
#include "sound_process.h"

#include <QTimer>

#include <cstring>

RemoteSoundChannel::RemoteSoundChannel(SoundProcess& process, quint8 number, QObject* parent)
    : SoundChannel(parent), m_process(process), m_number(number)
{
    connect(&process, &SoundProcess::reported, this, &RemoteSoundChannel::onReport);
    connect(&process, &SoundProcess::lost, this, &RemoteSoundChannel::onLost);
}

SoundMessage RemoteSoundChannel::command(const char* name, const QStringList& arguments)
{
    return SoundMessage{m_number, ++m_serial, name, arguments, {}};
}

bool RemoteSoundChannel::open(const QString& path)
{
    m_playing = false;
    m_levels = {};
    const std::optional<SoundMessage> reply =
        m_process.request(command(SoundCommands::kOpen, {path}), SoundCommands::kOpened);
    return reply && reply->arguments.value(0) == QStringLiteral("1");
}

void RemoteSoundChannel::play()
{
    m_kind = Kind::Music;
    m_levels = {};
    m_playing = m_process.send(command(SoundCommands::kPlay));
}

void RemoteSoundChannel::stop()
{
    halt(SoundCommands::kStop);
}

void RemoteSoundChannel::pause()
{
    halt(SoundCommands::kPause);
}

void RemoteSoundChannel::halt(const char* name)
{
    m_playing = false;
    m_levels = {};
    // Numbered even when not sent: a late report of the sound halted here is out of date.
    const SoundMessage message = command(name);
    // Nothing plays in a process that is not running: no need to start one.
    if (m_process.isRunning())
        m_process.send(message);
}

std::array<float, 512> RemoteSoundChannel::spectrum() const
{
    return m_playing ? m_levels : std::array<float, 512>{};
}

void RemoteSoundChannel::playClipsInOrder(const QStringList& clips)
{
    m_kind = Kind::Clips;
    m_levels = {};
    m_playing = m_process.send(command(SoundCommands::kClips, clips));
    if (m_playing)
        return;
    const quint32 serial = m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == m_serial)
            emit clipsFinished();
    });
}

void RemoteSoundChannel::onReport(const SoundMessage& report)
{
    // A report about a sound since stopped or replaced is out of date.
    if (report.channel != m_number || report.serial != m_serial)
        return;
    if (report.command == SoundCommands::kLevels) {
        if (m_playing && report.data.size() == qsizetype(sizeof m_levels))
            std::memcpy(m_levels.data(), report.data.constData(), sizeof m_levels);
    } else if (report.command == SoundCommands::kStopped) {
        m_playing = false;
        m_levels = {};
    } else if (report.command == SoundCommands::kFinished) {
        m_playing = false;
        m_levels = {};
        emit finished();
    } else if (report.command == SoundCommands::kClipsFinished) {
        m_playing = false;
        emit clipsFinished();
    }
}

void RemoteSoundChannel::onLost()
{
    m_levels = {};
    if (!m_playing)
        return;
    m_playing = false;
    // A chain cut off by the process's end is over all the same.
    if (m_kind == Kind::Clips)
        emit clipsFinished();
}
