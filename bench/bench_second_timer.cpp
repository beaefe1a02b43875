// The floor of a Qt program that wakes once a second and does nothing else: the idle
// benchmark runs it beside the agent with its desktop clock shown, so that what the clock's
// second costs can be read against what merely waking costs on the same machine at that time.
#include <QCoreApplication>
#include <QTime>
#include <QTimer>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    // Just past each second, as the clock's hand.
    QObject::connect(&tick, &QTimer::timeout, &tick,
                     [&tick] { tick.start(1000 - QTime::currentTime().msec() + 2); });
    tick.start(0);
    return app.exec();
}
