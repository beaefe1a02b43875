#pragma once

#include "sound_player.h"
#include "time_announcer.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <type_traits>

// Says clips one after the other through a sound player of its own, with a short pause after
// each, without holding up the caller: the player reports each clip's end by a signal. A clip
// that cannot be played ends the sequence there, silently.
class VoiceSequence : public QObject, public ClipSpeaker
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 100;

    // clipEnded is the player's signal that the sound started by play() was heard to its end;
    // a clip name is played as clipPrefix + name.
    template <typename Player>
    VoiceSequence(Player& player, void (Player::*clipEnded)(), QString clipPrefix,
                  QObject* parent = nullptr)
        : VoiceSequence(static_cast<SoundPlayer&>(player), std::move(clipPrefix), parent)
    {
        static_assert(std::is_base_of_v<QObject, Player> && std::is_base_of_v<SoundPlayer, Player>);
        connect(&player, clipEnded, this, &VoiceSequence::onClipEnded);
    }

    void speak(const QStringList& clips) override;
    bool isSpeaking() const { return m_speaking; }

signals:
    void clipStarted(const QString& clip);
    // The last clip was heard, or one could not be played; not sent when abandoned.
    void finished();

private:
    VoiceSequence(SoundPlayer& player, QString clipPrefix, QObject* parent);
    void onClipEnded();
    void playNext();
    void end();

    SoundPlayer& m_player;
    QString m_prefix;
    QStringList m_clips;
    qsizetype m_next = 0;
    bool m_speaking = false;
    QTimer m_pause;
};
