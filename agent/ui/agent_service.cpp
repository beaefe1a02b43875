/*
 * Exposes the agent window to other processes on the session bus. The adaptor made in the
 * constructor passes bus calls to the slots, which only ask the window or its hot keys. publish
 * must be called after construction; on a bus that is not connected it returns false and registers
 * nothing.
 */
#include "agent_service.h"

#include "agent_adaptor.h"
#include "agent_window.h"
#include "global_hot_keys.h"
#include "notices.h"
#include "settings_keys.h"

#include <QDBusConnection>

AgentService::AgentService(AgentWindow& window, QObject* parent) : QObject(parent), m_window(window)
{
    new AgentAdaptor(this); // owned by this object
}

bool AgentService::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.registerObject(Bus::kAgentPath, this);
}

void AgentService::ShowIcon()
{
    m_window.callUpIcon();
}

QStringList AgentService::UnregisteredHotKeys() const
{
    return m_window.unregisteredHotKeys();
}

QVariantMap AgentService::HotKeyProblems() const
{
    QVariantMap problems;
    const GlobalHotKeys& hotKeys = m_window.hotKeys();
    // Each pair links a hot-key id to its settings key. The answer is keyed by setting name, with
    // the problem text as value; keys without a problem are left out, so an empty map means both
    // keys work.
    for (const auto& [id, key] :
         {std::pair{GlobalHotKeys::Id::HideOrCallUp, SettingKeys::kHideHotKey.key},
          std::pair{GlobalHotKeys::Id::SpeakTime, SettingKeys::kSpeakHotKey.key}}) {
        const GlobalHotKeys::Problem problem = hotKeys.problem(id);
        if (problem != GlobalHotKeys::Problem::None)
            problems.insert(key, GlobalHotKeys::problemText(problem));
    }
    return problems;
}
