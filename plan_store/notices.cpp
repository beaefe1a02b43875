/*
 * Carries the traffic between the two programs over the session bus. Notices are broadcast as a
 * Notice signal; method calls go to the agent and to the configuration program; bus-name checks
 * tell whether each one runs. A notice travels as its name from kNotices, so noticeName and
 * noticeFromName must stay inverse, and NoticeListener turns received names back into Notice
 * values. The agent owns its bus name alone: claimAgentName takes it, and ensureAgent checks it
 * before starting an agent.
 */
#include "notices.h"

#include "notices_interface.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>

namespace {

struct NoticeEntry
{
    Notice notice;
    QString name;
};

// In the order the agent tests them.
const NoticeEntry kNotices[] = {
    {Notice::NewReminder, QStringLiteral("新建响铃")},
    {Notice::Settings, QStringLiteral("重新设置")},
    {Notice::NewLaunch, QStringLiteral("新建打开")},
    {Notice::NewShutdown, QStringLiteral("新建关机")},
    {Notice::NewCountdown, QStringLiteral("新建倒计时")},
    {Notice::Refresh, QStringLiteral("刷新")},
    {Notice::HotKeysAnswered, QStringLiteral("热键已注册")},
};

} // namespace

// A linear search of kNotices; a value missing from the table gives an empty name.
QString noticeName(Notice notice)
{
    for (const NoticeEntry& entry : kNotices) {
        if (entry.notice == notice)
            return entry.name;
    }
    return {};
}

std::optional<Notice> noticeFromName(const QString& name)
{
    for (const NoticeEntry& entry : kNotices) {
        if (entry.name == name)
            return entry.notice;
    }
    return std::nullopt;
}

void broadcastNotice(Notice notice)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(Bus::kNoticesPath, Bus::kNoticesInterface, QStringLiteral("Notice"));
    // The only argument is the name rather than the enum number, so the two programs agree on a
    // notice by its text.
    signal << noticeName(notice);
    QDBusConnection::sessionBus().send(signal);
}

bool startAgent(const QString& programFolder)
{
    QProcess process;
    process.setProgram(QDir(programFolder).filePath(kAgentExecutable));
    process.setWorkingDirectory(programFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The QProcess object only describes the launch; startDetached reports whether the program
    // started, and the child keeps running after this function and its caller end.
    return process.startDetached();
}

void ensureAgent(const QString& programFolder)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Without a bus interface the check is skipped and an agent is started regardless.
    if (bus && bus->isServiceRegistered(Bus::kAgentService).value())
        return;
    startAgent(programFolder);
}

bool configProgramRunning()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(Bus::kConfigService).value();
}

void closeConfigProgram(bool wait)
{
    if (!configProgramRunning())
        return;
    const QDBusMessage close = QDBusMessage::createMethodCall(Bus::kConfigService, Bus::kConfigPath,
                                                              Bus::kConfigInterface, QStringLiteral("Close"));
    // Blocking waits up to 5000 ms for the reply; send returns at once and never learns whether
    // the window closed.
    if (wait)
        QDBusConnection::sessionBus().call(close, QDBus::Block, 5000);
    else
        QDBusConnection::sessionBus().send(close);
}

bool claimAgentName()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return true; // no session bus: nobody else can be told apart, so run alone
    // DontQueueService makes the request fail at once when the name is taken, instead of waiting
    // for its owner to leave.
    const auto reply = bus->registerService(Bus::kAgentService, QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

namespace {
QDBusMessage agentCall(const QString& method)
{
    return QDBusMessage::createMethodCall(Bus::kAgentService, Bus::kAgentPath, Bus::kAgentInterface, method);
}
// Every call to the agent blocks at most this long, so a busy or hung agent delays the caller by
// two seconds rather than indefinitely.
constexpr int kAgentAnswerMs = 2000;
} // namespace

void callUpAgentIcon()
{
    QDBusConnection::sessionBus().call(agentCall(QStringLiteral("ShowIcon")), QDBus::Block, kAgentAnswerMs);
}

QStringList unregisteredAgentHotKeys()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        agentCall(QStringLiteral("UnregisteredHotKeys")), QDBus::Block, kAgentAnswerMs);
    // An error reply, a timeout or a reply without arguments all read as no unregistered keys.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toStringList();
}

QMap<QString, QString> agentHotKeyProblems()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        agentCall(QStringLiteral("HotKeyProblems")), QDBus::Block, kAgentAnswerMs);
    QMap<QString, QString> problems;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Each value may arrive wrapped in a D-Bus variant; it is unwrapped before conversion, so
        // both forms yield the reason text.
        const QVariantMap answer = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        for (auto it = answer.cbegin(); it != answer.cend(); ++it) {
            const QVariant why = it.value();
            problems.insert(it.key(), why.canConvert<QDBusVariant>()
                                          ? why.value<QDBusVariant>().variant().toString()
                                          : why.toString());
        }
        return problems;
    }
    // An agent of an earlier version knows which keys, not why.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        for (const QString& key : unregisteredAgentHotKeys())
            problems.insert(key, QString());
    }
    // Any other failure, such as no agent answering, leaves the map empty.
    return problems;
}

NoticeListener::NoticeListener(QObject* parent)
    : QObject(parent),
      // An empty service name hears the signal from any sender.
      m_proxy(new OrgYueshiNoticesInterface(QString(), Bus::kNoticesPath, QDBusConnection::sessionBus(), this))
{
    connect(m_proxy, &OrgYueshiNoticesInterface::Notice, this, &NoticeListener::onNotice);
}

NoticeListener::~NoticeListener() = default;

void NoticeListener::onNotice(const QString& name)
{
    // A name that is not in kNotices is dropped without a signal.
    if (const auto notice = noticeFromName(name))
        emit noticeReceived(*notice);
}
