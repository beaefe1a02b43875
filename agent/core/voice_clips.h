#pragma once

#include <QString>

// Where the spoken-time clips are embedded: a clip name from the announcement sequence
// ("pmwav", "POINTwav", ...) is found at voiceClipPrefix() + name. Linking the voice_clips
// library brings the clips in.
QString voiceClipPrefix();
