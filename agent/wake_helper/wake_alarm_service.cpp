/*
 * Serves D-Bus calls that set or clear an RTC wake alarm, answering each one only after polkit has
 * judged the caller. Set turns away a time out of range at once, without asking polkit. Otherwise
 * Set and Clear each hand a write step to authorise, which marks the reply as delayed and sends
 * CheckAuthorization without waiting. When the answer comes, it runs the write step or sends a
 * refusal. m_inProgress counts calls still waiting for polkit. The idle timer is stopped while
 * that count is above zero and restarted when it returns to zero, so idle() fires only after a
 * quiet period with nothing pending.
 */
#include "wake_alarm_service.h"

#include "dbus_call.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QDateTime>

namespace {

const QString kAuthorityService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kAuthorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kAuthorityInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");

// CheckAuthorization for the action, about the caller's connection: no details, and flags 0,
// so polkit answers at once and never asks anyone for a password.
QDBusMessage authorityCheck(const QString& caller)
{
    // Builds polkit's subject as a (sa{sv}) structure: the kind "system-bus-name" and a dictionary
    // that holds the caller's unique bus name.
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name");
    subject.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    subject.beginMapEntry();
    subject << QStringLiteral("name") << QDBusVariant(caller);
    subject.endMapEntry();
    subject.endMap();
    subject.endStructure();
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    QDBusMessage check =
        QDBusMessage::createMethodCall(kAuthorityService, kAuthorityPath, kAuthorityInterface,
                                       QStringLiteral("CheckAuthorization"));
    // The arguments go in the order CheckAuthorization takes them: subject, action id, details,
    // flags and cancellation id.
    check << QVariant::fromValue(subject) << WakeAlarmBus::kAction << QVariant::fromValue(details)
          << uint(0) << QString();
    return check;
}

// polkit's (bba{ss}): the first is whether the caller is authorised. Anything else, an error
// or no answer in time included, is a refusal.
bool authorised(const QDBusMessage& reply)
{
    // The signature is checked before anything is read, so a reply of any other shape is never
    // unpacked as the structure.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("(bba{ss})"))
        return false;
    // Only the first field of the structure is read; the rest of the structure is left unread.
    const auto result = reply.arguments().constFirst().value<QDBusArgument>();
    bool isAuthorised = false;
    result.beginStructure();
    result >> isAuthorised;
    return isAuthorised;
}

const QString kOutOfRangeText = QStringLiteral("唤醒时间须晚于现在，且在 24 小时之内");

// Turns the failure text returned by RtcWakeAlarm into the answer to `call`: an empty text gives a
// plain reply, and any other text gives a kFailed error that names the alarm's path and the
// failure.
QDBusMessage written(const QDBusMessage& call, const RtcWakeAlarm& alarm, const QString& failure)
{
    if (failure.isEmpty())
        return call.createReply();
    return call.createErrorReply(WakeAlarmBus::kFailed,
                                 QStringLiteral("无法写入 %1：%2").arg(alarm.path(), failure));
}

} // namespace

// The timer starts right away, so a service that is never called still emits idle() once idleMs
// has passed.
WakeAlarmService::WakeAlarmService(const RtcWakeAlarm& alarm, int idleMs, QObject* parent)
    : QObject(parent), m_alarm(alarm)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, &WakeAlarmService::idle);
    m_idle.start();
}

void WakeAlarmService::Set(qulonglong unixTime)
{
    // Refused before polkit is asked: no caller may set such an alarm.
    if (!RtcWakeAlarm::inRange(unixTime, QDateTime::currentSecsSinceEpoch())) {
        // This answer is sent immediately, so no delayed reply is made and m_inProgress is left
        // unchanged.
        sendErrorReply(WakeAlarmBus::kOutOfRange, kOutOfRangeText);
        // The restart is skipped while an authorised call is pending, because that call stopped
        // the timer and finished() restarts it once the count reaches zero.
        if (m_inProgress == 0)
            m_idle.start(); // a call restarts the idle time
        return;
    }
    // The lambda runs later, on polkit's answer; unixTime is captured by value for that second
    // range check.
    authorise([this, unixTime](const QDBusMessage& call) {
        // The moment may have come while polkit decided.
        if (!RtcWakeAlarm::inRange(unixTime, QDateTime::currentSecsSinceEpoch()))
            return call.createErrorReply(WakeAlarmBus::kOutOfRange, kOutOfRangeText);
        return written(call, m_alarm, m_alarm.set(unixTime));
    });
}

void WakeAlarmService::Clear()
{
    // Clear has no range check: only polkit's answer decides whether the alarm is cleared.
    authorise([this](const QDBusMessage& call) { return written(call, m_alarm, m_alarm.clear()); });
}

void WakeAlarmService::authorise(std::function<QDBusMessage(const QDBusMessage& call)> write)
{
    // After setDelayedReply(true), Qt sends no reply of its own when the slot returns; the lambda
    // below sends the only answer.
    setDelayedReply(true);
    // The message and the connection are copied now, because QDBusContext gives them only while
    // the slot is running, and the answer is sent after it returns.
    const QDBusMessage call = message();
    const QDBusConnection bus = connection();
    ++m_inProgress;
    m_idle.stop();
    // The reply handed to the callback goes through authorised(), so an error or anything other
    // than a well-formed reply ends in kNotAuthorized.
    DBusCall::send(
        bus, authorityCheck(call.service()), this,
        [this, bus, call, write = std::move(write)](const QDBusMessage& reply) {
            bus.send(authorised(reply)
                         ? write(call)
                         : call.createErrorReply(WakeAlarmBus::kNotAuthorized,
                                                 QStringLiteral("未获准设置定时唤醒")));
            // Called after the answer is sent, whichever way polkit decided, so every increment
            // above is matched by one decrement.
            finished();
        },
        kAuthorityWaitMs);
}

void WakeAlarmService::finished()
{
    // With two overlapping calls the count goes 1, 2, then back to 1 when the first answer arrives
    // (the timer stays stopped), and the timer restarts only when the second answer brings the
    // count to 0.
    if (--m_inProgress == 0)
        m_idle.start();
}
