#pragma once

#include <QString>

// What the agent tells once where the desktop cannot show its tray icon or give it global hot
// keys, with the remedy of the desktop at hand.
namespace DesktopLacks {

// How to get a tray on the desktop that XDG_CURRENT_DESKTOP names (names separated by colons,
// the most specific first); empty where no sure remedy is known.
QString trayRemedy(const QString& currentDesktop);

struct Lacks
{
    bool tellTray = false;    // no tray icon, not told before
    bool tellHotKeys = false; // no global hot keys, not told before
    bool iconCanShow = true;
};

// The message, its paragraphs apart by a blank line; empty when there is nothing to tell.
QString message(const Lacks& lacks, const QString& currentDesktop);

} // namespace DesktopLacks
