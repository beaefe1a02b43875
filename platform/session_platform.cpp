/*
 * Decides, before Qt starts, which platform to force in a Wayland session. forcedPlatform() leaves
 * a QT_QPA_PLATFORM the user set alone, forces xcb when the DISPLAY server accepts a connection,
 * and forces wayland otherwise; the X probe is passed in as a parameter. SessionPlatformChoice
 * applies the result to this process and removes it again once the application object exists.
 */
#include "session_platform.h"

#include <xcb/xcb.h>

namespace SessionPlatform {

bool isWaylandSession(const QProcessEnvironment& environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

std::optional<QByteArray> forcedPlatform(const QProcessEnvironment& environment,
                                         const XServerProbe& xServerAnswers)
{
    // Qt ignores an empty value, and so do we.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    if (!isWaylandSession(environment))
        return std::nullopt;
    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    // For example, DISPLAY=:0 with a server answering gives xcb, while an unset DISPLAY gives
    // wayland without probing.
    if (!display.isEmpty() && xServerAnswers(display))
        return QByteArray("xcb");
    // Qt would try X11 first when the session type is not given, and find no server.
    return QByteArray("wayland");
}

bool xServerAnswers(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    // xcb_connect returns a connection object even on failure, which must still be disconnected;
    // its error flag gives the outcome.
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

} // namespace SessionPlatform

SessionPlatformChoice::SessionPlatformChoice()
{
    const auto platform = SessionPlatform::forcedPlatform(QProcessEnvironment::systemEnvironment(),
                                                          SessionPlatform::xServerAnswers);
    if (!platform)
        return;
    qputenv("QT_QPA_PLATFORM", *platform);
    m_set = true;
}

void SessionPlatformChoice::applicationCreated()
{
    // Only a value this object set is removed, so a QT_QPA_PLATFORM the user set stays.
    if (m_set)
        qunsetenv("QT_QPA_PLATFORM");
    m_set = false;
}
