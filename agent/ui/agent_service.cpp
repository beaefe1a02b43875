#include "agent_service.h"

#include "agent_adaptor.h"
#include "agent_window.h"
#include "notices.h"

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
