#pragma once

#include "sound_player.h"

#include <QObject>
#include <QStringList>

// A sound player that also says chains of clips and reports when a sound is over: what the
// agent's chime and spoken time need. AudioChannel plays in this process; RemoteSoundChannel
// has the sound process play.
class SoundChannel : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Stops the current sound and plays the clips (resources or files) one after the other
    // without a gap; clips that do not decode are left out. The current sound opened with
    // open() stays current for play().
    virtual void playClipsInOrder(const QStringList& clips) = 0;

signals:
    // The sound started by play() was heard to its end; not sent on stop() or failure.
    void finished();
    // The clips of playClipsInOrder() are over, also when none could be played.
    void clipsFinished();
};
