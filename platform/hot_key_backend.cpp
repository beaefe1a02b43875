/*
 * Names the two hot keys for the desktop and takes newly asked codes, dropping the grant of each
 * key whose code changed.
 */
#include "hot_key_backend.h"

QString HotKeyBackend::actionName(Key key)
{
    return key == HideOrCallUp ? QStringLiteral("hide-or-call-up") : QStringLiteral("speak-time");
}

void HotKeyBackend::takeCodes(int hideOrCallUp, int speakTime)
{
    // Compared before the stores below overwrite the old code, so an unchanged key keeps its grant
    // until the desktop answers.
    if (m_codes[HideOrCallUp] != hideOrCallUp)
        m_granted.remove(HideOrCallUp);
    if (m_codes[SpeakTime] != speakTime)
        m_granted.remove(SpeakTime);
    m_codes[HideOrCallUp] = hideOrCallUp;
    m_codes[SpeakTime] = speakTime;
}

QString HotKeyBackend::description(Key key)
{
    return key == HideOrCallUp ? QStringLiteral("后台运行或呼出悦时电脑闹钟")
                               : QStringLiteral("语音报时");
}
