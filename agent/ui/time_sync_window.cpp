/*
 * Lets the user compare an RFC 868 time server's answer with the computer's clock and set the
 * clock from it. Each button goes through startQuery, which fixes a Step. The client's answered
 * and failed signals and the setter's finished signal then move that Step on, so only one query
 * runs at a time and the controls stay disabled until the Step is back at Idle. A sync whose first
 * query gets an answer asks the server a second time, so the lines show the clock as it ended up,
 * set or not.
 */
#include "time_sync_window.h"

#include "agent_message_box.h"
#include "clock.h"
#include "system_time.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSystemLine = QStringLiteral("系统时间：");
const QString kNetworkLine = QStringLiteral("网络时间：");
const QString kDifferenceLine = QStringLiteral("相差时间：");
} // namespace

// The first entry is selected at start; the box is editable, so any other host can be typed in.
const QStringList& TimeSyncWindow::servers()
{
    // NIST's servers still answer the Time Protocol on TCP port 37.
    static const QStringList list{
        QStringLiteral("time.nist.gov"),        QStringLiteral("time-a-g.nist.gov"),
        QStringLiteral("time-b-g.nist.gov"),    QStringLiteral("time-c-g.nist.gov"),
        QStringLiteral("time-d-g.nist.gov"),    QStringLiteral("time-a-wwv.nist.gov"),
        QStringLiteral("time-b-wwv.nist.gov"),  QStringLiteral("time-c-wwv.nist.gov"),
        QStringLiteral("time-d-wwv.nist.gov"),  QStringLiteral("time-a-b.nist.gov"),
        QStringLiteral("time-b-b.nist.gov"),    QStringLiteral("utcnist.colorado.edu"),
    };
    return list;
}

TimeSyncWindow::TimeSyncWindow(const Clock& clock, AgentMessageBox& messages,
                               std::unique_ptr<SystemTimeSetter> setter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_clock(clock), m_messages(messages), m_setter(std::move(setter))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("校对时间"));
    setFixedSize(392, 137);

    auto* serverLabel = new QLabel(QStringLiteral("服务器地址："), this);
    serverLabel->setObjectName(QStringLiteral("bsSkinStdLabel1"));
    serverLabel->move(16, 10);
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("ComboBox"));
    m_server->setGeometry(96, 8, 185, 25);
    m_server->setEditable(true);
    m_server->setMaxVisibleItems(8);
    m_server->addItems(servers());
    m_server->setCurrentIndex(0);
    m_server->setAccessibleName(serverLabel->text());
    serverLabel->setBuddy(m_server);

    // Every button has the same column and size and differs only in its top, 40 pixels apart; with
    // autoDefault off, none of them becomes the dialog's default button when it takes focus.
    const auto button = [this](const char* name, const QString& text, int top) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(296, top, 81, 33);
        b->setAutoDefault(false);
        return b;
    };
    m_getButton = button("bsSkinButton1", QStringLiteral("获取时间(&H)"), 8);
    m_syncButton = button("bsSkinButton3", QStringLiteral("校对时间(&A)"), 48);
    m_exitButton = button("bsSkinButton2", QStringLiteral("退出程序(&X)"), 88);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("bsSkinPanel1"));
    panel->setGeometry(16, 40, 265, 81);
    panel->setFrameShape(QFrame::StyledPanel);
    // The lines are children of the panel, not of the window, so the direct-children loop below
    // would miss them; each therefore gets its accessible description here.
    const auto line = [panel](const char* name, const QString& text, int top) {
        auto* label = new QLabel(text, panel);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(8, top, 250, 18);
        label->setAccessibleDescription(label->objectName());
        return label;
    };
    m_systemLine = line("Label1", kSystemLine, 8);
    m_networkLine = line("Label2", kNetworkLine, 32);
    m_differenceLine = line("Label3", kDifferenceLine, 56);

    // Covers the address label, the combo box, the three buttons and the panel itself.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAccessibleDescription(control->objectName());

    connect(m_getButton, &QPushButton::clicked, this, &TimeSyncWindow::bsSkinButton1Click);
    connect(m_syncButton, &QPushButton::clicked, this, &TimeSyncWindow::bsSkinButton3Click);
    connect(m_exitButton, &QPushButton::clicked, this, &TimeSyncWindow::close);
    connect(&m_client, &TimeClient::answered, this, &TimeSyncWindow::answered);
    // Queued: the error is thrown from an event of this window to the general error handler,
    // not through the socket's own signal.
    connect(&m_client, &TimeClient::failed, this, &TimeSyncWindow::failed, Qt::QueuedConnection);
    // The setter reports the end of setting the clock with an error text, empty on success.
    connect(m_setter.get(), &SystemTimeSetter::finished, this, &TimeSyncWindow::clockSet);
}

TimeSyncWindow::~TimeSyncWindow()
{
    // Not busy: the unique_ptr deletes the setter together with the window as usual.
    if (!m_setter->isBusy())
        return;
    // Closed half-way: the clock's setting goes on without the window and ends as it would have
    // (the synchronisation put back). The window's owner keeps it meanwhile, so that an agent
    // that ends first still has it put back.
    SystemTimeSetter* setter = m_setter.release();
    QObject* keeper = parent() ? parent() : QCoreApplication::instance();
    setter->setParent(keeper);
    // The message box belongs to the agent, which outlives the setter it keeps.
    AgentMessageBox& messages = m_messages;
    // The setter is the connection's context, so the lambda lives exactly as long as the setter;
    // the title is copied because the window is being destroyed.
    connect(setter, &SystemTimeSetter::finished, setter,
            [setter, &messages, title = windowTitle()](const QString& error) {
                setter->deleteLater();
                // The window is gone: only a failure is worth a word now.
                if (!error.isEmpty())
                    messages.showWarning(title, error);
            });
}

void TimeSyncWindow::bsSkinButton1Click()
{
    startQuery(Step::Show);
}

void TimeSyncWindow::bsSkinButton3Click()
{
    startQuery(Step::Sync);
}

bool TimeSyncWindow::startQuery(Step step)
{
    // A query already under way wins; the buttons are disabled then too, so this check matters for
    // direct calls to the public click handlers.
    if (m_step != Step::Idle)
        return false;
    // Spaces around a typed address are dropped: " time.nist.gov " becomes "time.nist.gov", and an
    // address of spaces only counts as empty.
    m_host = m_server->currentText().trimmed();
    if (m_host.isEmpty()) {
        m_messages.showInformation(QStringLiteral("服务器地址不能为空！"));
        return false;
    }
    m_step = step;
    // Leftovers of an earlier sync are reset, so the closing message speaks only of this one.
    m_answerWasNothing = false;
    m_setError.clear();
    setBusy(true);
    m_client.query(m_host);
    return true;
}

void TimeSyncWindow::answered(const QDateTime& network)
{
    // Trace of 校对时间: Idle becomes Sync at the click; the first answer turns it into ShowAfterSync
    // and starts the setter; clockSet queries again; that second answer shows the lines, returns
    // to Idle and reports the outcome.
    switch (m_step) {
    case Step::Idle:
        return;
    case Step::Sync:
        // Switched before either branch, so whichever answer comes next is the one shown together
        // with the closing message.
        m_step = Step::ShowAfterSync;
        if (TimeClient::isNothingRead(network)) {
            // Nothing to set the clock to.
            m_answerWasNothing = true;
            m_client.query(m_host);
            return;
        }
        m_setter->setTime(network, m_client.answeredAt());
        return;
    case Step::Show:
        showLines(network);
        return;
    case Step::ShowAfterSync:
        showLines(network);
        if (m_answerWasNothing)
            m_messages.showWarning(windowTitle(), QStringLiteral("时间服务器没有回答，系统时间没有修改。"));
        else if (!m_setError.isEmpty())
            m_messages.showWarning(windowTitle(), QStringLiteral("系统时间没有修改：%1").arg(m_setError));
        else
            m_messages.showInformation(QStringLiteral("校对时间成功！"));
        return;
    }
}

void TimeSyncWindow::clockSet(const QString& error)
{
    // Only a sync waiting on the setter takes the result; in any other step the signal is ignored.
    if (m_step != Step::ShowAfterSync)
        return;
    m_setError = error;
    // The lines show the clock as it is now, set or not.
    m_client.query(m_host);
}

void TimeSyncWindow::showLines(const QDateTime& network)
{
    // Both the plain and the sync path end here, so this is where the step returns to Idle and the
    // controls come back.
    m_step = Step::Idle;
    setBusy(false);
    // The computer's time is read as the lines are shown, after the answer has arrived.
    const QDateTime system = m_clock.now();
    m_networkLine->setText(kNetworkLine + TimeSyncTexts::momentText(network));
    m_systemLine->setText(kSystemLine + TimeSyncTexts::momentText(system));
    m_differenceLine->setText(kDifferenceLine + TimeSyncTexts::differenceText(system, network));
}

void TimeSyncWindow::failed(const QString& message)
{
    // Computed before m_step is reset, since the reset would hide it: true only when the clock was
    // set without error and the following query failed.
    const bool clockWasSet = m_step == Step::ShowAfterSync && !m_answerWasNothing && m_setError.isEmpty();
    m_step = Step::Idle;
    setBusy(false);
    if (clockWasSet)
        throw TimeQueryError(QStringLiteral("系统时间已按网络时间修改，但再次获取时间失败：%1").arg(message).toStdString());
    throw TimeQueryError(message.toStdString());
}

void TimeSyncWindow::setBusy(bool busy)
{
    // Disabling the address box and both query buttons keeps a second query from starting while
    // the step is not Idle.
    m_server->setEnabled(!busy);
    m_getButton->setEnabled(!busy);
    m_syncButton->setEnabled(!busy);
    // 退出程序 stays: a slow server must not hold the window.
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
