/*
 * Wakes the computer from sleep at a planned time, either with its own CLOCK_REALTIME_ALARM
 * timerfd or, when this process may not create one, through a helper service on the system bus.
 * SleepWaking::findAbility() reports whether waking works, needs the helper, or has no RTC wake
 * clock at all. SystemSleepWaker picks its way once, at construction; wakeAt() and clear() then
 * arm or close the timer, or send Set or Clear to the helper. Failures go through refuse(), which
 * does not repeat the same reason twice in a row.
 */
#include "sleep_waker.h"

#include "dbus_call.h"
#include "wake_alarm_bus.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace SleepWaking {

namespace {

int createWakeTimer()
{
    // Creating an alarm timer needs a wake-alarm capability, so failure here means the helper is
    // needed.
    return ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
}

} // namespace

bool mayArmWakeTimer()
{
    // A throwaway timer is the test: it is created and closed at once.
    const int fd = createWakeTimer();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool hasWakeClock(const QString& rtcClassFolder)
{
    const QDir folder(rtcClassFolder);
    // A wake clock is an rtc* folder holding a wakealarm file, such as rtc0/wakealarm inside the
    // given folder.
    for (const QString& rtc : folder.entryList({QStringLiteral("rtc*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(folder.filePath(rtc + QStringLiteral("/wakealarm"))))
            return true;
    }
    return false;
}

void findAbility(const QString& rtcClassFolder, QObject* context, std::function<void(WakeAbility)> found)
{
    if (!hasWakeClock(rtcClassFolder)) {
        found(WakeAbility::NoClock);
        return;
    }
    const bool mayArm = mayArmWakeTimer();
    const QDBusConnection bus = QDBusConnection::systemBus();
    // Without the bus the helper cannot be asked, so the answer comes at once, synchronously,
    // unlike the bus checks below.
    if (mayArm || !bus.isConnected()) {
        found(mayArm ? WakeAbility::CanWake : WakeAbility::NeedsHelper);
        return;
    }
    const auto busCall = [](const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), method);
    };
    constexpr int kAnswerMs = 3000;
    DBusCall::send(bus, busCall(QStringLiteral("ListActivatableNames")), context,
                   [bus, busCall, context, found](const QDBusMessage& answer) {
        const QDBusReply<QStringList> names(answer);
        // A service the bus can start on demand counts as available.
        if (names.isValid() && names.value().contains(WakeAlarmBus::kService)) {
            found(WakeAbility::CanWake);
            return;
        }
        // Not installed, but one may run all the same.
        DBusCall::send(bus, busCall(QStringLiteral("NameHasOwner")) << WakeAlarmBus::kService, context,
                       [found](const QDBusMessage& owned) {
            const QDBusReply<bool> runs(owned);
            // A failed or timed-out check counts as NeedsHelper.
            found(runs.isValid() && runs.value() ? WakeAbility::CanWake : WakeAbility::NeedsHelper);
        }, kAnswerMs);
    }, kAnswerMs);
}

QString abilityText(WakeAbility ability)
{
    // NoClock falls through to the final return, which also covers any value outside the enum.
    switch (ability) {
    case WakeAbility::CanWake:
        return QStringLiteral("可以唤醒");
    case WakeAbility::NeedsHelper:
        return QStringLiteral("需要安装唤醒助手");
    case WakeAbility::NoClock:
        break;
    }
    return QStringLiteral("此系统不能定时唤醒");
}

} // namespace SleepWaking

SystemSleepWaker::SystemSleepWaker(QObject* parent)
    : SleepWaker(parent), m_ownTimer(SleepWaking::mayArmWakeTimer())
{
}

SystemSleepWaker::~SystemSleepWaker()
{
    closeTimer();
    // The RTC's alarm would outlive the agent, as the timer does not, and wake the computer
    // (many power on for it) with no agent to ring: cleared, waited for a moment at most.
    if (m_helperMoment.value_or(0) != 0) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            WakeAlarmBus::kService, WakeAlarmBus::kPath, WakeAlarmBus::kInterface, QStringLiteral("Clear"));
        // Blocks for at most kClearAtEndMs.
        QDBusConnection::systemBus().call(call, QDBus::Block, kClearAtEndMs);
    }
}

void SystemSleepWaker::closeTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::optional<qint64> SystemSleepWaker::reachSeconds() const
{
    // A timer of our own has no limit on how far ahead it reaches; the helper allows
    // kMaxAheadSeconds.
    if (ownTimer())
        return std::nullopt;
    return WakeAlarmBus::kMaxAheadSeconds;
}

void SystemSleepWaker::wakeAt(qint64 unixSeconds)
{
    if (!ownTimer()) {
        askHelper(QStringLiteral("Set"), unixSeconds);
        return;
    }
    // Created lazily after clear() or a failure closed it.
    if (m_fd < 0)
        m_fd = SleepWaking::createWakeTimer();
    itimerspec moment{};
    // With TFD_TIMER_ABSTIME, it_value is an absolute time; it_interval stays zero, so the timer
    // fires once.
    moment.it_value.tv_sec = time_t(unixSeconds);
    if (m_fd < 0 || ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &moment, nullptr) != 0) {
        // errno is read before closeTimer(), whose close() may change it.
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
        closeTimer();
    }
}

void SystemSleepWaker::clear()
{
    if (!ownTimer()) {
        askHelper(QStringLiteral("Clear"), std::nullopt);
        return;
    }
    // Closing the descriptor disarms the timer.
    closeTimer();
}

void SystemSleepWaker::askHelper(const QString& method, std::optional<qint64> unixSeconds)
{
    // Each call asks polkit: only a change is worth one. Before the first, a moment an earlier
    // run left may be set: cleared all the same.
    const qint64 wanted = unixSeconds.value_or(0);
    // m_helperMoment starts empty, so the first call is always sent; a clear is recorded as 0, so
    // two clears in a row send only one.
    if (m_helperMoment == wanted)
        return;
    m_helperMoment = wanted;
    QDBusMessage call = QDBusMessage::createMethodCall(WakeAlarmBus::kService, WakeAlarmBus::kPath,
                                                       WakeAlarmBus::kInterface, method);
    if (unixSeconds)
        call << quint64(*unixSeconds);
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        refuse(QStringLiteral("无法连接系统总线"));
        return;
    }
    DBusCall::send(bus, call, this, [this, wanted](const QDBusMessage& answer) {
        // Success needs no action, since the moment is already recorded.
        if (answer.type() != QDBusMessage::ErrorMessage)
            return;
        // Asked again at the next change.
        if (m_helperMoment == wanted)
            m_helperMoment.reset();
        refuse(answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage());
    });
}

void SystemSleepWaker::refuse(const QString& why)
{
    // The same reason twice in a row, such as the helper refusing every Set, is warned about and
    // signalled only once.
    if (why == m_lastRefusal)
        return;
    m_lastRefusal = why;
    qWarning("yueshi_jk: cannot wake the computer for a plan: %s", qPrintable(why));
    emit refused(why);
}
