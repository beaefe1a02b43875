#include "agent_actions.h"
#include "agent_application.h"
#include "agent_icon.h"
#include "agent_service.h"
#include "agent_window.h"
#include "awake_while_ringing.h"
#include "chinese_translations.h"
#include "clock.h"
#include "command_line.h"
#include "data_location.h"
#include "desktop_balloon.h"
#include "notices.h"
#include "power_off.h"
#include "reminder_window.h"
#include "remote_sound_channel.h"
#include "session_platform.h"
#include "sound_process.h"
#include "termination_signals.h"
#include "time_announcer.h"
#include "tray_host.h"
#include "voice_clips.h"
#include "voice_sequence.h"
#include "x11_event_selection.h"

#include <QDir>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char* argv[])
{
    // Answered before anything starts: asking for help never starts a second agent.
    if (const auto status = CommandLine::handle(argc, argv, kAgentExecutable,
                                                QStringLiteral("悦时电脑闹钟的后台监控程序：常驻系统托盘，按计划提醒、关机和打开程序。")))
        return *status;
    // The desktop clock paints once a second. With MIT-SHM the X plugin waits for a round trip
    // to the server before each paint over the last one; the clock's small rectangle costs
    // less sent over the socket. Unset again: the programs the agent starts inherit it.
    const bool noShm = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (noShm)
        qputenv("QT_XCB_NO_MITSHM", "1");
    // XWayland where it answers: the reminder window's place and page and the clock's place
    // need X11, and X grabs serve the hot keys where the desktop has no service for them.
    SessionPlatformChoice platform;
    AgentApplication app(argc, argv);
    platform.applicationCreated();
    if (noShm)
        qunsetenv("QT_XCB_NO_MITSHM");
    // A click or a mouse move in another program must not wake the agent.
    X11EventSelection::ignoreOtherProgramsInput();
    app.setApplicationName(kAgentExecutable);
    // No application display name: Qt would append it to every title. The desktop knows the
    // program by its WM_CLASS and desktop file name.
    app.setDesktopFileName(kAgentExecutable);
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(agentIcon());

    // The session ending or a kill: ended as 退出 ends it, so the moment examined is kept. Taken
    // before anything else: a signal that comes while the agent starts waits for its event loop.
    TerminationSignals termination;

    // Another agent holds the name: it runs the plans, this one leaves without a word, after
    // calling back its icon should it have been hidden with no hot key to show it again.
    if (!claimAgentName()) {
        callUpAgentIcon();
        return 0;
    }

    installChineseTranslations(app);

    SystemClock clock;
    const QString folder = QCoreApplication::applicationDirPath();
    AgentWindow window(folder, DataLocation::dataFolder(folder), clock);
    // Every sound is played by a process of its own, started only around sounds.
    SoundProcess sounds(QDir(folder).filePath(QStringLiteral("yueshi_sound")));
    QObject::connect(&window, &AgentWindow::soundAhead, &sounds, &SoundProcess::prepare);
    RemoteSoundChannel musicChannel(sounds, 0);
    ReminderWindow reminderWindow(musicChannel, window.settings(),
                                  [&window] { return window.ringInterval(); },
                                  QDir(folder).filePath(QStringLiteral("yueshi_page")));
    RemoteSoundChannel clipChannel(sounds, 1); // the chime
    LogindPowerOff powerOff;
    AgentActions actions(reminderWindow, clipChannel, powerOff);
    RemoteSoundChannel voiceChannel(sounds, 2);
    VoiceSequence voice(voiceChannel, voiceClipPrefix());
    DesktopBalloon balloon;
    TimeAnnouncer announcer(clock, voice, balloon, [&window] { return window.tray().icon().isVisible(); });
    QObject::connect(&announcer, &TimeAnnouncer::voiceAhead, &sounds, &SoundProcess::prepare);
    window.attachAnnouncer(announcer);
    QObject::connect(&actions, &AgentActions::poweringOff, &window, &AgentWindow::endAgent);
    QObject::connect(&reminderWindow, &ReminderWindow::snoozeRequested, &window,
                     &AgentWindow::remindLater);
    AwakeWhileRinging awake(reminderWindow);
    QObject::connect(&window, &AgentWindow::wokeForPlan, &awake, &AwakeWhileRinging::woke);
    if (!window.start(actions))
        return 1;
    QObject::connect(&termination, &TerminationSignals::received, &window, &AgentWindow::endAgent);
    AgentService service(window);
    service.publish();
    // Asked a while after start: at login the desktop's panel may come up after us, and the
    // desktop has answered for the hot keys by then.
    QTimer::singleShot(std::chrono::seconds(10), &window, [&window] {
        TrayHost::askStatusNotifierHost(
            QDBusConnection::sessionBus(), &window, [&window](bool host) {
                window.tellWhatCannotWork(QSystemTrayIcon::isSystemTrayAvailable() || host,
                                          !window.hotKeys().unavailableOnThisDesktop());
            });
    });
    return app.exec();
}
