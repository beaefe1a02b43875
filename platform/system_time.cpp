/*
 * Sets the clock through timedated as a chain of asynchronous bus calls, each answer starting the
 * next step: setTime checks the target against the earliest moment, readSynchronisation reads the
 * NTP property, switchSynchronisationOff turns it off when it was on, sendTime sends SetTime, and
 * putSynchronisationBack turns it on again only if it was switched off here. Each path through the
 * chain ends in done(), which clears the busy flag and emits finished with an empty or an error
 * text. A SetTime failure is kept in m_error so the put-back still runs and both failures can be
 * reported together.
 */
#include "system_time.h"

#include "dbus_call.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

namespace {
// Long enough for someone to answer an authorisation prompt.
constexpr int kAuthorisationWaitMs = 120000;

const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
const QString kInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Refusals of authorisation and a missing timedated get their own wording; any other error gives
// its message, or its name when the message is empty.
QString errorText(const QDBusError& error)
{
    const QString name = error.name();
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name.startsWith(QLatin1String("org.freedesktop.PolicyKit1.Error")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return QStringLiteral("没有修改系统时间的权限（%1）").arg(error.message().isEmpty() ? name : error.message());
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        return QStringLiteral("系统的时间服务（systemd-timedated）不可用");
    return error.message().isEmpty() ? name : error.message();
}

// Timedated answers so while it is still stopping the synchronisation service it was just told
// to stop.
bool synchronisationStillStopping(const QDBusError& error)
{
    // Either the error name or the exact message text is enough to count as still stopping.
    return error.name() == QLatin1String("org.freedesktop.timedate1.AutomaticTimeSyncEnabled") ||
           error.message() == QLatin1String("Previous request is not finished, refusing.");
}

QDBusMessage setSynchronisation(bool on)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetNTP"));
    // SetNTP takes the new state and then the interactive flag, the same pair
    // switchSynchronisationOff sends through call().
    message << on << true;
    message.setInteractiveAuthorizationAllowed(true);
    return message;
}

// Without running the event loop: the bus's own thread takes the answer in.
void waitFor(const QDBusPendingCall& call, const QDeadlineTimer& deadline)
{
    // Polls every 10 ms and returns when the call is finished or the deadline has passed,
    // whichever comes first, so callers must check isFinished() themselves.
    while (!call.isFinished() && !deadline.hasExpired())
        QThread::msleep(10);
}
} // namespace

QDate TimedatedTimeSetter::buildDate()
{
    return QDate::fromString(QStringLiteral(YUESHI_BUILD_DATE), Qt::ISODate);
}

TimedatedTimeSetter::TimedatedTimeSetter(const QDateTime& earliest, QObject* parent)
    : SystemTimeSetter(parent), m_earliest(earliest)
{
}

TimedatedTimeSetter::~TimedatedTimeSetter()
{
    // Only a setter that sent the switch-off has anything to undo; otherwise synchronisation is as
    // it was found.
    if (!m_busy || !m_switchingOff)
        return;
    // Gone half-way, as when the agent ends while a prompt or a retry is pending: the
    // synchronisation is put back now, for nothing would put it back later.
    const QDeadlineTimer deadline(kPutBackWaitMs);
    // A put-back already sent is only waited for, never sent a second time.
    if (m_puttingBack) {
        waitFor(*m_puttingBack, deadline);
        return;
    }
    // A switch-off granted after the switch-on would leave it off.
    waitFor(*m_switchingOff, deadline);
    // A switch-off still pending after the wait counts as granted, so the switch-on is sent with
    // whatever time is left.
    if (m_switchingOff->isFinished() && m_switchingOff->isError())
        return; // refused: it stayed on
    // The timeout is kept at least 1 ms even when the deadline has already passed.
    QDBusConnection::systemBus().call(setSynchronisation(true), QDBus::Block,
                                      int(qMax<qint64>(deadline.remainingTime(), 1)));
}

void TimedatedTimeSetter::setTime(const QDateTime& time, const QElapsedTimer& since)
{
    // A request made while one is running is dropped, with no finished() of its own.
    if (m_busy)
        return;
    m_busy = true;
    m_target = time;
    m_since = since;
    // Every attempt starts from a clean state, so an earlier attempt's error or pending calls
    // cannot reach this one.
    m_synchronisationWasOn = false;
    m_switchedOff = false;
    m_switchingOff.reset();
    m_puttingBack.reset();
    m_error.clear();
    if (time < m_earliest) {
        const QString error =
            QStringLiteral("时间服务器的回答（%1）早于本程序的构建日期（%2），不是真实的时间")
                .arg(time.toString(QStringLiteral("yyyy-M-d H:mm:ss")),
                     m_earliest.toLocalTime().date().toString(QStringLiteral("yyyy-M-d")));
        // Later, as every answer comes.
        QMetaObject::invokeMethod(this, [this, error] { done(error); }, Qt::QueuedConnection);
        return;
    }
    readSynchronisation();
}

void TimedatedTimeSetter::readSynchronisation()
{
    call(kProperties, QStringLiteral("Get"), {kInterface, QStringLiteral("NTP")},
         [this](const QDBusMessage& reply) {
             const QVariant value = reply.arguments().value(0);
             // A missing or unexpected value reads as false, which sends the time straight away
             // without touching synchronisation.
             m_synchronisationWasOn = value.value<QDBusVariant>().variant().toBool();
             if (m_synchronisationWasOn)
                 switchSynchronisationOff();
             else
                 sendTime();
         },
         [this](const QDBusError& error) { done(errorText(error)); });
}

void TimedatedTimeSetter::switchSynchronisationOff()
{
    m_switchingOff = call(
        kInterface, QStringLiteral("SetNTP"), {false, true},
        [this](const QDBusMessage&) {
            m_switchedOff = true;
            // The retry budget counts from the moment the switch-off was granted.
            m_retrying.start();
            sendTime();
        },
        [this](const QDBusError& error) { done(errorText(error)); });
}

void TimedatedTimeSetter::sendTime()
{
    // Recomputed on every retry so the wait is included. Example: a target of 1 700 000 000 000 ms
    // with 3.5 s measured gives 1 700 000 003 500 000 µs.
    const qint64 usec = m_target.toMSecsSinceEpoch() * 1000 + m_since.nsecsElapsed() / 1000;
    call(kInterface, QStringLiteral("SetTime"), {QVariant::fromValue<qint64>(usec), false, true},
         [this](const QDBusMessage&) { putSynchronisationBack(); },
         [this](const QDBusError& error) {
             // Retried only when synchronisation was switched off here, timedated is still
             // stopping it, and less than 10 s has passed; at 200 ms apart that is about 50 tries
             // at most.
             if (m_switchedOff && synchronisationStillStopping(error) &&
                 m_retrying.elapsed() < kRetryForMs) {
                 QTimer::singleShot(kRetryIntervalMs, this, &TimedatedTimeSetter::sendTime);
                 return;
             }
             // Other failures are kept, and synchronisation is still put back even though the
             // clock was not set.
             m_error = errorText(error);
             putSynchronisationBack();
         });
}

void TimedatedTimeSetter::putSynchronisationBack()
{
    // Synchronisation not switched off here is left alone, and m_error, empty on success, is the
    // result.
    if (!m_switchedOff) {
        done(m_error);
        return;
    }
    m_puttingBack = call(
        kInterface, QStringLiteral("SetNTP"), {true, true},
        [this](const QDBusMessage&) { done(m_error); },
        [this](const QDBusError& error) {
            // The clock may be set, but the user must know their synchronisation stayed off.
            const QString notBack =
                QStringLiteral("无法重新打开自动同步时间（%1）").arg(errorText(error));
            // When SetTime failed too, both reasons are joined into one text.
            done(m_error.isEmpty() ? notBack : m_error + QStringLiteral("；") + notBack);
        });
}

QDBusPendingCall TimedatedTimeSetter::call(const QString& interface, const QString& method,
                                           const QVariantList& arguments,
                                           const std::function<void(const QDBusMessage&)>& next,
                                           const std::function<void(const QDBusError&)>& failed)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a connection done() runs at once, and the returned call is already finished in
    // error, so a stored pending call shows the failure.
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        done(QStringLiteral("无法连接系统总线：%1").arg(error.message()));
        return QDBusPendingCall::fromError(error);
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(true);
    return DBusCall::send(
        bus, message, this,
        [next, failed](const QDBusMessage& reply) {
            // Error replies go to `failed`, every other reply to `next`.
            if (reply.type() == QDBusMessage::ErrorMessage)
                failed(QDBusError(reply));
            else
                next(reply);
        },
        kAuthorisationWaitMs);
}

void TimedatedTimeSetter::done(const QString& error)
{
    // Cleared before emitting, so a slot connected to finished may start a new setTime at once.
    m_busy = false;
    emit finished(error);
}
