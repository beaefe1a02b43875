#pragma once

// The X server tells a client of input anywhere on the desktop when it asks to be told. Qt's X
// connection asks for more than a program that waits in the tray needs, and each such event
// wakes two of its threads:
//  - XKB state changes of every part, the pointer buttons among them: a click in any program
//    would wake the agent;
//  - the pointer entering and leaving the root window: so would moving the mouse between the
//    desktop and a window.
// Qt keeps its keyboard state from the modifier and group parts only, and handles crossings of
// its own windows alone.
namespace X11EventSelection {

// Narrows the selection of the application's X connection to what it uses: XKB state changes
// of modifiers and groups, and on the root window property and structure changes (the work
// area, the window manager's hints, a tray appearing). Does nothing without X11.
void ignoreOtherProgramsInput();

} // namespace X11EventSelection
