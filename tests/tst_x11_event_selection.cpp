// Under the X server of the test command: another program's input made through xdotool (XTEST),
// as a user would, and what this program's X connection hears of it.
#include "x11_event_selection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <memory>

#include <xcb/xcb.h>
// The XKB header names a field after a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace {

// Counts what the application's connection is told.
class HeardEvents : public QAbstractNativeEventFilter
{
public:
    HeardEvents(xcb_connection_t* connection, xcb_window_t root)
        : m_xkbEvent(xcb_get_extension_data(connection, &xcb_xkb_id)->first_event), m_root(root)
    {
    }

    int modifierChanges = 0;
    int pointerButtonChanges = 0;
    int rootCrossings = 0;
    int rootPropertyChanges = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind == m_xkbEvent) {
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            if (state->xkbType == XCB_XKB_STATE_NOTIFY) {
                if (state->changed & XCB_XKB_STATE_PART_MODIFIER_BASE)
                    ++modifierChanges;
                if (state->changed & XCB_XKB_STATE_PART_POINTER_BUTTONS)
                    ++pointerButtonChanges;
            }
        } else if (kind == XCB_ENTER_NOTIFY || kind == XCB_LEAVE_NOTIFY) {
            if (reinterpret_cast<const xcb_enter_notify_event_t*>(event)->event == m_root)
                ++rootCrossings;
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == m_root)
                ++rootPropertyChanges;
        }
        return false;
    }

private:
    uint8_t m_xkbEvent;
    xcb_window_t m_root;
};

void run(const QStringList& command)
{
    QCOMPARE(QProcess::execute(command.first(), command.mid(1)), 0);
}

} // namespace

class TestX11EventSelection : public QObject
{
    Q_OBJECT

    QWidget m_window;
    std::unique_ptr<HeardEvents> m_heard;

private slots:
    void initTestCase()
    {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_connection_t* connection = x11->connection();
        m_window.setWindowFlags(Qt::FramelessWindowHint);
        m_window.setGeometry(20, 20, 100, 100);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_heard = std::make_unique<HeardEvents>(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
        qApp->installNativeEventFilter(m_heard.get());
        X11EventSelection::ignoreOtherProgramsInput();
    }

    void cleanupTestCase() { qApp->removeNativeEventFilter(m_heard.get()); }

    void otherProgramsInputIsNotHeard_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("a click on the desktop")
            << QStringList{"xdotool", "mousemove", "600", "600", "click", "1"};
        QTest::newRow("the pointer from a window to the desktop and back")
            << QStringList{"xdotool", "mousemove", "60", "60", "mousemove", "600", "600", "mousemove", "70", "70"};
    }

    void otherProgramsInputIsNotHeard()
    {
        QFETCH(QStringList, input);
        m_heard->modifierChanges = m_heard->pointerButtonChanges = m_heard->rootCrossings = 0;
        run(input);
        // The server reports in order: once Shift is heard, whatever came before it was too.
        run({"xdotool", "key", "shift"});
        QTRY_VERIFY(m_heard->modifierChanges > 0);
        QCOMPARE(m_heard->pointerButtonChanges, 0);
        QCOMPARE(m_heard->rootCrossings, 0);
    }

    // The work area and the window manager's hints are properties of the root window.
    void rootPropertiesAreStillHeard()
    {
        m_heard->rootPropertyChanges = 0;
        run({"xprop", "-root", "-f", "_YUESHI_TEST", "8s", "-set", "_YUESHI_TEST", "1"});
        QTRY_VERIFY(m_heard->rootPropertyChanges > 0);
    }
};

QTEST_MAIN(TestX11EventSelection)
#include "tst_x11_event_selection.moc"
