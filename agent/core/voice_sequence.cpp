#include "voice_sequence.h"

VoiceSequence::VoiceSequence(Chain chain, QString clipPrefix, QObject* parent)
    : QObject(parent), m_chain(std::move(chain)), m_prefix(std::move(clipPrefix))
{
}

void VoiceSequence::speak(const QStringList& clips)
{
    // A chain still sounding is stopped, and its end is no longer reported.
    m_chain.stop();
    QStringList chain;
    for (const QString& clip : clips) {
        const QString path = m_prefix + clip;
        if (clip.isEmpty() || !m_chain.canPlay(path))
            break;
        if (!chain.isEmpty())
            chain << m_prefix + kPauseClip;
        chain << path;
    }
    if (chain.isEmpty()) {
        m_speaking = false;
        emit finished();
        return;
    }
    m_speaking = true;
    emit started(chain);
    // Without a sound output the player reports the end at once.
    m_chain.play(chain);
}

void VoiceSequence::onChainFinished()
{
    if (!m_speaking)
        return;
    m_speaking = false;
    emit finished();
}
