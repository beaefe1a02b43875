#include "hot_key_backend.h"

QString HotKeyBackend::actionName(Key key)
{
    return key == HideOrCallUp ? QStringLiteral("hide-or-call-up") : QStringLiteral("speak-time");
}

QString HotKeyBackend::description(Key key)
{
    return key == HideOrCallUp ? QStringLiteral("后台运行或呼出悦时电脑闹钟")
                               : QStringLiteral("语音报时");
}
