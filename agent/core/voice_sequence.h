#pragma once

#include "time_announcer.h"

#include <QObject>
#include <QStringList>

#include <functional>

// Says clips one after the other with a short pause after each, without holding up the caller.
// The clips and the pauses go to the player as one chain played in a single stream: the
// spacing is exact, and the output is not torn down and set up again between two words. A clip
// that cannot be played ends the sequence there, silently.
class VoiceSequence : public QObject, public ClipSpeaker
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 100;
    // The silent clip of kPauseMs played between two clips.
    static inline const QString kPauseClip = QStringLiteral("pause");

    // The player is a SoundChannel or works like one: open() tells whether a clip can be
    // played, playClipsInOrder() plays a chain and reports its end by clipsFinished(), stop()
    // ends it without that report. A clip name is played as clipPrefix + name.
    template <typename Player>
    VoiceSequence(Player& player, QString clipPrefix, QObject* parent = nullptr)
        : VoiceSequence(
              Chain{[&player](const QString& clip) { return player.open(clip); },
                    [&player](const QStringList& clips) { player.playClipsInOrder(clips); },
                    [&player] { player.stop(); }},
              std::move(clipPrefix), parent)
    {
        connect(&player, &Player::clipsFinished, this, &VoiceSequence::onChainFinished);
    }

    void speak(const QStringList& clips) override;
    bool isSpeaking() const { return m_speaking; }

signals:
    // The chain handed to the player: the clips that can be played, with the pauses.
    void started(const QStringList& chain);
    // The last clip was heard, or nothing could be played; not sent when abandoned.
    void finished();

private:
    struct Chain
    {
        std::function<bool(const QString&)> canPlay;
        std::function<void(const QStringList&)> play;
        std::function<void()> stop;
    };

    VoiceSequence(Chain chain, QString clipPrefix, QObject* parent);
    void onChainFinished();

    Chain m_chain;
    QString m_prefix;
    bool m_speaking = false;
};
