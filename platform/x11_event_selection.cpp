/*
 * Narrows what Qt's X connection is told about input in other programs. ignoreOtherProgramsInput
 * gets that connection from the running application. It then limits XKB state notifications to
 * modifier and group changes, and removes enter and leave events from the connection's own event
 * mask on every root window. The helpers only queue requests, and the single flush at the end
 * sends them.
 */
#include "x11_event_selection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// The XKB header names a field after a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace {

// Lets unique_ptr release replies that libxcb allocates, which are freed with std::free.
struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};

void selectModifierAndGroupChangesOnly(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    xcb_xkb_select_events_details_t details{};
    // Every part, and bits beyond the last one are refused.
    details.affectState = XCB_XKB_STATE_PART_POINTER_BUTTONS * 2 - 1;
    // Parts named in affectState but left out here, the pointer buttons among them, are
    // deselected.
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE |
                           XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK |
                           XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                           XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // Only the state notification changes; the keyboard and keymap notifications stay as Qt chose.
    xcb_xkb_select_events_aux(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY,
                              0, 0, 0, 0, &details);
}

void dropRootCrossings(xcb_connection_t* connection)
{
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        const xcb_window_t root = screens.data->root;
        // Blocks for one round trip; a null reply skips that screen.
        const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
        if (!attributes)
            continue;
        // your_event_mask is this client's own selection, so clearing two bits keeps everything
        // else it asked for.
        const uint32_t mask = attributes->your_event_mask &
                              ~uint32_t(XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW);
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    }
}

} // namespace

namespace X11EventSelection {

void ignoreOtherProgramsInput()
{
    // qGuiApp is null before the application exists, and the X11 interface is null on other
    // platforms.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    selectModifierAndGroupChangesOnly(connection);
    dropRootCrossings(connection);
    // No request above is checked or awaited, so this flush is what sends them.
    xcb_flush(connection);
}

} // namespace X11EventSelection
