#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The one-way notices between the two programs. They carry no data: the sender has written the
// plan table or config.ini before it broadcasts. The agent sends 刷新 too, after its own changes
// to the table, and HotKeysAnswered once the desktop answered for the hot keys, which a Wayland
// desktop's service may do long after 重新设置.
enum class Notice { NewReminder, Settings, NewLaunch, NewShutdown, NewCountdown, Refresh, HotKeysAnswered };

namespace Bus {
inline const QString kAgentService = QStringLiteral("org.yueshi.Agent");
inline const QString kAgentPath = QStringLiteral("/org/yueshi/Agent");
inline const QString kAgentInterface = QStringLiteral("org.yueshi.Agent");
inline const QString kConfigService = QStringLiteral("org.yueshi.Config");
inline const QString kConfigPath = QStringLiteral("/org/yueshi/Config");
inline const QString kConfigInterface = QStringLiteral("org.yueshi.Config");
inline const QString kNoticesPath = QStringLiteral("/org/yueshi/Notices");
inline const QString kNoticesInterface = QStringLiteral("org.yueshi.Notices");
} // namespace Bus

inline const QString kAgentTitle = QStringLiteral("悦时电脑闹钟计划计时程序");
inline const QString kConfigTitle = QStringLiteral("悦时电脑闹钟");
inline const QString kAgentExecutable = QStringLiteral("yueshi_jk");
inline const QString kConfigExecutable = QStringLiteral("yueshi");

QString noticeName(Notice notice);
std::optional<Notice> noticeFromName(const QString& name);

// Sends the notice on the session bus and returns at once; a notice nobody hears is lost.
void broadcastNotice(Notice notice);

// Starts the agent from the given folder, detached, with no output inherited.
bool startAgent(const QString& programFolder);
// Starts the agent when no process owns the agent's bus name.
void ensureAgent(const QString& programFolder);

// Whether a configuration program owns its bus name (its window is open).
bool configProgramRunning();
// Asks the configuration program to close. wait: a call that returns when it has closed ("send");
// otherwise the call is only posted. Nobody there: nothing happens.
void closeConfigProgram(bool wait);

// Claims the agent's bus name without queueing: false means another agent runs already.
bool claimAgentName();
// Asks the running agent to show its tray icon again (it does when its hide/show hot key is not
// registered); waits for the answer, briefly, so that a program about to end is heard.
void callUpAgentIcon();
// The settings keys of the agent's hot keys that could not be registered; empty when every key
// is registered or no agent answers.
QStringList unregisteredAgentHotKeys();
// The same keys, each with why it could not be registered (empty when the agent cannot say).
QMap<QString, QString> agentHotKeyProblems();

class OrgYueshiNoticesInterface;

// Hears the notices on the session bus, from any sender.
class NoticeListener : public QObject
{
    Q_OBJECT
public:
    explicit NoticeListener(QObject* parent = nullptr);
    ~NoticeListener() override;

signals:
    void noticeReceived(Notice notice);

private:
    void onNotice(const QString& name);

    OrgYueshiNoticesInterface* m_proxy;
};

Q_DECLARE_METATYPE(Notice)
