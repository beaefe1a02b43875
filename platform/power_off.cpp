/*
 * Implements PowerOff through logind's PowerOff method on the system bus, with interactive
 * authorisation allowed and m_answerWaitMs as the reply timeout. request() sets m_pending, which
 * answer() clears before emitting answered(), so further requests are ignored until the answer
 * arrives.
 */
#include "power_off.h"

#include "dbus_call.h"

LogindPowerOff::LogindPowerOff(int answerWaitMs, QObject* parent)
    : PowerOff(parent), m_answerWaitMs(answerWaitMs)
{
}

void LogindPowerOff::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString error = QStringLiteral("无法连接系统总线：%1").arg(bus.lastError().message());
        // Queued so that answered() never fires inside request(), just as with a bus reply.
        QMetaObject::invokeMethod(
            this, [this, error] { answer(Answer::Refused, error); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = Logind::managerCall(QStringLiteral("PowerOff"));
    call << true;
    call.setInteractiveAuthorizationAllowed(true);
    DBusCall::send(
        bus, call, this,
        [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ErrorMessage) {
                answer(Answer::Taken, {});
                return;
            }
            // The reply timeout arrives as this error, which becomes NoAnswer rather than a
            // refusal.
            if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
                answer(Answer::NoAnswer, {});
                return;
            }
            answer(Answer::Refused,
                   reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
        },
        m_answerWaitMs);
}

void LogindPowerOff::answer(Answer answer, const QString& refusal)
{
    m_pending = false;
    emit answered(answer, refusal);
}
