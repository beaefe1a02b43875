#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <functional>
#include <optional>

// Which Qt platform our programs ask for. Under Wayland the reminder window cannot stay on
// top, the page cannot be embedded, the clock cannot place itself and hot keys come only from
// a service of the desktop; XWayland allows all of that, so it is taken wherever an X server
// answers.
namespace SessionPlatform {

// A Wayland session, whatever platform this process took in it.
bool isWaylandSession(const QProcessEnvironment& environment);

using XServerProbe = std::function<bool(const QByteArray& display)>;

// The platform to force for a process started in the environment, or nothing to leave
// Qt's choice (the user's QT_QPA_PLATFORM, or no Wayland session at all).
std::optional<QByteArray> forcedPlatform(const QProcessEnvironment& environment,
                                         const XServerProbe& xServerAnswers);

// Whether a client can connect to the X display.
bool xServerAnswers(const QByteArray& display);

} // namespace SessionPlatform

// Sets QT_QPA_PLATFORM for this process, before the application object exists, and takes it
// out again once it does: the programs we start choose for themselves.
class SessionPlatformChoice
{
public:
    SessionPlatformChoice();
    // Called once the application object exists.
    void applicationCreated();

private:
    bool m_set = false;
};
