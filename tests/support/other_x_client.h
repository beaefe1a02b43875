#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

constexpr xcb_keysym_t kF3 = 0xffc0;
constexpr xcb_keysym_t kF5 = 0xffc2;
constexpr quint16 kCtrl = XCB_MOD_MASK_CONTROL;
constexpr quint16 kCapsLock = XCB_MOD_MASK_LOCK;
// NumLock sits on Mod2 in the X server's keymap (checked where it is switched on).
constexpr quint16 kNumLock = XCB_MOD_MASK_2;
constexpr quint16 kLockVariants[] = {0, kCapsLock, kNumLock, kCapsLock | kNumLock};

// A second X client, as another program holding keys would be.
class OtherClient
{
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (isConnected())
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient()
    {
        if (!isConnected()) {
            xcb_disconnect(m_connection);
            return;
        }
        // Released before it goes, so that the next test finds the keys free at once.
        xcb_ungrab_key(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
        sync();
        xcb_disconnect(m_connection);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    // True when the server granted the chord on every key carrying the keysym.
    bool grab(xcb_keysym_t keysym, quint16 modifiers)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
        bool granted = keycodes && *keycodes != XCB_NO_SYMBOL;
        for (xcb_keycode_t* keycode = keycodes; keycode && *keycode != XCB_NO_SYMBOL; ++keycode) {
            xcb_generic_error_t* error = xcb_request_check(
                m_connection, xcb_grab_key_checked(m_connection, false, m_root, modifiers, *keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            granted = granted && !error;
            std::free(error);
        }
        std::free(keycodes);
        xcb_key_symbols_free(symbols);
        return granted;
    }

    // The lock bits now set on the keyboard.
    quint16 locks()
    {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const quint16 mask = reply ? reply->mask & (kCapsLock | kNumLock) : 0;
        std::free(reply);
        return mask;
    }

private:
    void sync()
    {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};
