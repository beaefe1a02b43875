#pragma once

#include <QIcon>

// The program's icon in every size embedded in the agent.
QIcon agentIcon();
