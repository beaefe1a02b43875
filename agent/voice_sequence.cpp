#include "voice_sequence.h"

VoiceSequence::VoiceSequence(SoundPlayer& player, QString clipPrefix, QObject* parent)
    : QObject(parent), m_player(player), m_prefix(std::move(clipPrefix))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &VoiceSequence::playNext);
}

void VoiceSequence::speak(const QStringList& clips)
{
    m_pause.stop();
    if (m_speaking)
        m_player.stop();
    m_clips = clips;
    m_next = 0;
    m_speaking = true;
    playNext();
}

void VoiceSequence::playNext()
{
    if (m_next >= m_clips.size() || m_clips.at(m_next).isEmpty()) {
        end();
        return;
    }
    const QString clip = m_clips.at(m_next++);
    // open() stops the clip before, so an end reported for it can no longer arrive.
    if (!m_player.open(m_prefix + clip)) {
        end();
        return;
    }
    m_player.play();
    // No sound server or no output: nothing plays and no end will be reported.
    if (!m_player.isPlaying()) {
        end();
        return;
    }
    emit clipStarted(clip);
}

void VoiceSequence::onClipEnded()
{
    if (!m_speaking || m_pause.isActive())
        return;
    if (m_next >= m_clips.size())
        end();
    else
        m_pause.start();
}

void VoiceSequence::end()
{
    m_speaking = false;
    m_pause.stop();
    emit finished();
}
