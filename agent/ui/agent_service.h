#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class AgentWindow;

// The agent on the session bus: org.yueshi.Agent at /org/yueshi/Agent, beside the bus name
// that keeps it single.
class AgentService : public QObject
{
    Q_OBJECT
public:
    explicit AgentService(AgentWindow& window, QObject* parent = nullptr);
    bool publish();

public slots:
    void ShowIcon();
    QStringList UnregisteredHotKeys() const;
    QVariantMap HotKeyProblems() const;

private:
    AgentWindow& m_window;
};
