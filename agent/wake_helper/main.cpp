// yueshi_wakealarm: sets the RTC's wake alarm for the agent where the agent may not itself (no
// CAP_WAKE_ALARM). Started as root by D-Bus activation on the system bus; each caller is
// authorised by polkit; ends once idle.
#include "rtc_wake_alarm.h"
#include "wake_alarm_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("yueshi_wakealarm"));

    // For the tests only: the activation file passes no option, and nothing of a call chooses them.
    QCommandLineParser parser;
    const QCommandLineOption rtcFolder(QStringLiteral("rtc-folder"),
                                       QStringLiteral("Folder of the RTCs."), QStringLiteral("DIR"),
                                       QStringLiteral("/sys/class/rtc"));
    const QCommandLineOption idleSeconds(QStringLiteral("idle-seconds"),
                                         QStringLiteral("Seconds without a call before it ends."),
                                         QStringLiteral("N"), QStringLiteral("30"));
    parser.addOptions({rtcFolder, idleSeconds});
    parser.addHelpOption();
    parser.process(app);
    bool valid = false;
    const int idle = parser.value(idleSeconds).toInt(&valid);
    if (!valid || idle < 1 || idle > 86400) {
        std::fprintf(stderr, "yueshi_wakealarm: --idle-seconds takes 1 to 86400\n");
        return 2;
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "yueshi_wakealarm: no system bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    WakeAlarmService service(RtcWakeAlarm(parser.value(rtcFolder)), idle * 1000);
    // The object first: a call sent once the name is ours finds it.
    if (!bus.registerObject(WakeAlarmBus::kPath, &service,
                            QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "yueshi_wakealarm: cannot serve %s\n",
                     qPrintable(WakeAlarmBus::kPath));
        return 1;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
        bus.interface()->registerService(WakeAlarmBus::kService,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(
            stderr, "yueshi_wakealarm: cannot own %s: %s\n", qPrintable(WakeAlarmBus::kService),
            owned.isValid() ? "another helper owns it" : qPrintable(owned.error().message()));
        return 1;
    }
    QObject::connect(&service, &WakeAlarmService::idle, &app, [&bus] {
        // The name goes first: a call sent from now on starts a new helper instead of meeting
        // this one on its way out.
        bus.unregisterService(WakeAlarmBus::kService);
        QCoreApplication::quit();
    });
    return app.exec();
}
