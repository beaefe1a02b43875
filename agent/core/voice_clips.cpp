#include "voice_clips.h"

// The clips sit in a static library: registering them here keeps the linker from dropping them.
static void registerVoiceClips()
{
    Q_INIT_RESOURCE(voice_clips);
}

QString voiceClipPrefix()
{
    static const bool registered = (registerVoiceClips(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/voice/");
}
