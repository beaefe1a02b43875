// From a hot key press (XTEST, as xdotool sends it) to the handler of GlobalHotKeys::pressed,
// over 30 presses of Ctrl+F3 under a running X server. Goal: under 30 ms.
#include "bench_report.h"
#include "global_hot_keys.h"
#include "hot_key_code.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr xcb_keysym_t kControlLeft = 0xffe3;
constexpr xcb_keysym_t kF3 = 0xffc0;

xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym)
{
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t first = keycodes ? keycodes[0] : XCB_NO_SYMBOL;
    std::free(keycodes);
    return first;
}

} // namespace

int main(int argc, char* argv[])
{
    // The presses are faked through XTEST on an X server, so the program is made to use the xcb
    // platform too; the variable only counts when it is set before QGuiApplication is built.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    constexpr int kPresses = 30;
    constexpr int kGiveUpMs = 2000;

    // Both default keys are registered, but only HideOrCallUp is checked, because Ctrl+F3 is the
    // only key pressed below.
    GlobalHotKeys hotKeys;
    hotKeys.registerKeys(HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak);
    if (!hotKeys.isRegistered(GlobalHotKeys::Id::HideOrCallUp)) {
        err << "FAILED: Ctrl+F3 could not be grabbed (no X server, or another program holds it)\n";
        return 1;
    }

    // The presses come from a client of their own, as from xdotool.
    xcb_connection_t* keyboard = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(keyboard)) {
        err << "FAILED: no X server for the key presses\n";
        return 1;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(keyboard);
    // A keysym with no keycode comes back as XCB_NO_SYMBOL, and the presses are sent anyway.
    const xcb_keycode_t control = keycodeOf(symbols, kControlLeft);
    const xcb_keycode_t f3 = keycodeOf(symbols, kF3);
    xcb_key_symbols_free(symbols);
    // The events go to the root window of the first screen of this connection.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(keyboard)).data->root;
    // In xcb_test_fake_input the time argument is a delay, so XCB_CURRENT_TIME (0) makes the
    // server apply each event at once. The requests are only queued until xcb_flush.
    auto fake = [&](quint8 type, xcb_keycode_t keycode) {
        xcb_test_fake_input(keyboard, type, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
    };

    QElapsedTimer sincePress;
    QEventLoop loop;
    // The loop returns 0 when the handler runs and 1 when the give-up timer fires first. exec()'s
    // result therefore tells which came first.
    QObject::connect(&hotKeys, &GlobalHotKeys::pressed, &loop, [&] { loop.exit(0); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, [&] { loop.exit(1); });

    std::vector<double> latenciesMs;
    for (int i = 0; i < kPresses; ++i) {
        fake(XCB_KEY_PRESS, control);
        fake(XCB_KEY_PRESS, f3);
        fake(XCB_KEY_RELEASE, f3);
        fake(XCB_KEY_RELEASE, control);
        // The clock starts after the four events are queued and before the flush, so it measures
        // from the moment the requests leave for the server.
        sincePress.start();
        xcb_flush(keyboard);
        giveUp.start(kGiveUpMs);
        const bool arrived = loop.exec() == 0;
        // Stopped at once, so that a timeout left over from this press cannot end the loop of the
        // next one.
        giveUp.stop();
        if (!arrived) {
            err << "FAILED: press " << i + 1 << " of Ctrl+F3 never reached the handler (waited "
                << kGiveUpMs << " ms)\n";
            xcb_disconnect(keyboard);
            return 1;
        }
        // Nanoseconds are turned into milliseconds with the fraction kept, e.g. 1,234,567 ns
        // becomes 1.234567 ms.
        latenciesMs.push_back(double(sincePress.nsecsElapsed()) / 1e6);
    }
    xcb_disconnect(keyboard);

    std::sort(latenciesMs.begin(), latenciesMs.end());
    // With 30 sorted values the index is 15, which is the upper of the two middle values.
    const double median = latenciesMs[latenciesMs.size() / 2];
    const double worst = latenciesMs.back();
    out << "hot key press to handler, " << kPresses << " presses: median "
        << QString::number(median, 'f', 2) << " ms, worst " << QString::number(worst, 'f', 2)
        << " ms (goal: under 30 ms" << (worst < 30 ? ", met)" : ", NOT met)") << "\n";
    // Every single latency gets its own RESULT line with the goal "<30", so each value is judged
    // against the goal on its own.
    for (double value : latenciesMs)
        reportValue(out, QStringLiteral("hot key Ctrl+F3 pressed (XTEST) to the handler"),
                    QStringLiteral("ms"), QStringLiteral("<30"), value);
    return 0;
}
