// 备份… and 恢复… of the configuration window without the window, for the end-to-end tests:
//   plan_backup_tool backup <data.tdb> <file>
//   plan_backup_tool restore <file> <data.tdb>     (then 刷新, as the window sends it)
// Prints the message the window would show; exits 0 when it was done.
#include "notices.h"
#include "plan_backup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() != 4 ||
        (args[1] != QLatin1String("backup") && args[1] != QLatin1String("restore"))) {
        out << "usage: plan_backup_tool backup <table> <file> | restore <file> <table>\n";
        return 2;
    }
    PlanBackup::Outcome outcome;
    if (args[1] == QLatin1String("backup")) {
        outcome = PlanBackup::backup(args[2], args[3]);
    } else {
        outcome = PlanBackup::restore(args[2], args[3]);
        if (outcome.done) {
            broadcastNotice(Notice::Refresh);
            // A call after the signal returns once the bus has the signal too.
            QDBusConnection::sessionBus().interface()->serviceOwner(
                QStringLiteral("org.freedesktop.DBus"));
        }
    }
    out << outcome.message << '\n';
    return outcome.done ? 0 : 1;
}
