// yueshi_page: the small web page of the reminder window, in a process of its own, so that
// the web engine's memory is the agent's only while a reminder is shown.
//
//   yueshi_page [--size WIDTHxHEIGHT] [--url URL]
//
// Without an address it shows a page of our own with today's date. The size is that of the
// reminder window's box for the page, 200 × 200 when not given.
// It writes "window <id>" once its native window exists, for the agent to embed, and
// "ready <url> <text> <margin-top> <border-top-style>" each time a page has loaded and been
// fitted to its box, the text it shows percent-encoded. It ends when its standard input closes.
#include "time_texts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

// No scroll bars, border or margin: the page fills its box.
const QString kFitPageScript = QStringLiteral(
    "document.body.scroll = 'no';"
    "document.body.style.border = 'none';"
    "document.body.style.margin = '0px';"
    "document.body.style.overflow = 'hidden';"
    "[encodeURIComponent(document.body.innerText.replace(/\\s+/g, ' ').trim()),"
    " getComputedStyle(document.body).marginTop, getComputedStyle(document.body).borderTopStyle]");

QString ownPage(const QDateTime& now)
{
    QFile file(QStringLiteral(":/page/own_page.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .replace(QStringLiteral("{date}"), TimeTexts::dateText(now.date()))
        .replace(QStringLiteral("{weekday}"), TimeTexts::weekdayName(now.date()))
        .replace(QStringLiteral("{time}"), TimeTexts::timeText(now.time()));
}

void say(const QString& line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// X gives a key to the window under the pointer when that lies inside the focused window.
// Embedded in the reminder window, ours would take the reminder window's keys (Alt+C) while
// the mouse rests on the page, whatever the page does with them. So the page's windows
// listen to keys, and may take the focus, only from a click into the page until the
// keyboard goes elsewhere.
class KeyboardGate : public QObject
{
public:
    explicit KeyboardGate(QWidget& view) : m_view(view)
    {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            m_connection = x11->connection();
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (!window)
                giveKeyboardBack();
        });
        giveKeyboardBack();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && !QGuiApplication::focusWindow())
            takeKeyboard();
        return false;
    }

private:
    void takeKeyboard()
    {
        if (!m_connection)
            return;
        // Setting the window's flags selects its default events again, keys among them.
        m_view.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        listenToKeys(true);
        // Back to the reminder window around it when ours goes away.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(m_view.winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    void giveKeyboardBack()
    {
        if (!m_connection)
            return;
        // Qt must not take the focus by itself, for instance when a page's script asks.
        m_view.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
        listenToKeys(false);
    }

    void listenToKeys(bool listen)
    {
        if (!m_connection)
            return;
        listenToKeys(xcb_window_t(m_view.winId()), listen);
        xcb_flush(m_connection);
    }

    void listenToKeys(xcb_window_t window, bool listen)
    {
        constexpr uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        if (attributes) {
            const uint32_t mask =
                listen ? attributes->your_event_mask | keys : attributes->your_event_mask & ~keys;
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        }
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr),
            &std::free);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            listenToKeys(children[i], listen);
    }

    QWidget& m_view;
    xcb_connection_t* m_connection = nullptr;
};

// A script's alert, confirm or prompt would open a window of ours over the desktop and take
// the keyboard from the reminder window: they are refused.
class QuietPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption urlOption(QStringLiteral("url"), QStringLiteral("page address"), QStringLiteral("url"));
    parser.addOption(urlOption);
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("box size"), QStringLiteral("WxH"));
    parser.addOption(sizeOption);
    parser.process(app);
    QSize size(200, 200);
    if (const QStringList sides = parser.value(sizeOption).split(QLatin1Char('x')); sides.size() == 2) {
        const QSize asked(sides[0].toInt(), sides[1].toInt());
        if (!asked.isEmpty())
            size = asked;
    }

    QWebEngineView view;
    view.setPage(new QuietPage(&view));
    // Never managed by the window manager: one that frames the window on its first showing
    // takes it back from the reminder window when the agent embeds it, and shows it elsewhere.
    view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                        Qt::X11BypassWindowManagerHint);
    view.setContextMenuPolicy(Qt::NoContextMenu);
    view.setFixedSize(size);

    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool) {
        view.page()->runJavaScript(kFitPageScript, [&view](const QVariant& fitted) {
            const QStringList values = fitted.toStringList();
            say(QStringLiteral("ready %1 %2 %3 %4")
                    .arg(view.url().toString(QUrl::FullyEncoded), values.value(0),
                         values.value(1, QStringLiteral("?")),
                         values.value(2, QStringLiteral("?"))));
        });
    });

    // The agent closes our standard input when the reminder window closes, or when it ends.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });

    if (parser.isSet(urlOption)) {
        view.load(QUrl(parser.value(urlOption)));
    } else {
        view.setHtml(ownPage(QDateTime::currentDateTime()), QUrl(QStringLiteral("about:blank")));
    }

    // Shown out of sight until the agent takes the window into its own.
    view.move(-10000, -10000);
    view.show();
    KeyboardGate keyboard(view);
    say(QStringLiteral("window %1").arg(view.winId()));
    return app.exec();
}
