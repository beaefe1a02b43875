#pragma once

#include <QString>

// Asks systemd-logind on the system bus to power the computer off. Interactive: the desktop may
// ask for authorisation first (other users logged in). Empty when logind took the request,
// otherwise why it did not.
QString requestPowerOff();
