// The entry of yueshi_audio.so, the configuration program's audio layer (see AudioModule).

#include "audio_channel.h"

// A new channel, owned by the caller.
extern "C" Q_DECL_EXPORT SoundPlayer* yueshiCreateSoundPlayer()
{
    return new AudioChannel;
}
