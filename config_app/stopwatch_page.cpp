/*
 * A stopwatch page with a read-only display, start, stop and reset buttons and a lap list that
 * stays hidden until the first lap. A 100 ms QTimer drives tick(), which rewrites the display from
 * the Stopwatch's elapsed tenths rather than counting ticks, so late timeouts lose no time. The
 * start button doubles as the lap button while the watch runs, and its text is switched between
 * kStart and kLap to say which it is.
 */
#include "stopwatch_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The & marks the mnemonic letter of each button.
const QString kStart = QStringLiteral("&S 开始");
const QString kLap = QStringLiteral("&C 记录");

} // namespace

StopwatchPage::StopwatchPage(const Clock& clock, QWidget* parent)
    : QWidget(parent), m_stopwatch(clock), m_display(new QLineEdit(this)),
      m_startButton(new QPushButton(kStart, this)), m_laps(new QPlainTextEdit(this)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("TabSheet_jishiqi"));

    m_display->setObjectName(QStringLiteral("MaskEdit10_1"));
    m_display->setAccessibleName(QStringLiteral("计时"));
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignCenter);
    m_display->setText(Stopwatch::zeroDisplay());
    QFont digits = m_display->font();
    digits.setPointSize(28);
    digits.setBold(true);
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    m_display->setFont(digits);
    m_display->setStyleSheet(QStringLiteral("color: red;"));

    m_startButton->setObjectName(QStringLiteral("Button10_1"));
    auto* stopButton = new QPushButton(QStringLiteral("&T 停止"), this);
    stopButton->setObjectName(QStringLiteral("Button10_2"));
    auto* resetButton = new QPushButton(QStringLiteral("&R 重置"), this);
    resetButton->setObjectName(QStringLiteral("Button10_3"));

    m_laps->setObjectName(QStringLiteral("Memo10_1"));
    m_laps->setAccessibleName(QStringLiteral("记录"));
    m_laps->setReadOnly(true);
    m_laps->hide();

    m_timer->setObjectName(QStringLiteral("JiShiQi"));
    // 100 ms matches the display's resolution of one tenth of a second.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &StopwatchPage::tick);
    connect(m_startButton, &QPushButton::clicked, this, &StopwatchPage::startOrLap);
    connect(stopButton, &QPushButton::clicked, this, &StopwatchPage::stop);
    connect(resetButton, &QPushButton::clicked, this, &StopwatchPage::reset);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_startButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(20);
    layout->addWidget(m_display);
    layout->addLayout(buttons);
    layout->addWidget(m_laps, 1);
    layout->addStretch();
}

void StopwatchPage::startOrLap()
{
    // While the watch is running, the button records a lap: the text currently displayed is passed
    // to takeLap(), and the list is shown at the first lap.
    if (m_stopwatch.isRunning()) {
        m_laps->appendPlainText(m_stopwatch.takeLap(m_display->text()));
        m_laps->show();
        return;
    }
    // The display keeps its old text until the first tick.
    m_stopwatch.start();
    m_timer->start();
    m_startButton->setText(kLap);
}

// The timer is stopped first so that no tick rewrites the display afterwards; the display keeps
// the last time shown.
void StopwatchPage::stop()
{
    m_timer->stop();
    m_stopwatch.stop();
    m_startButton->setText(kStart);
}

// Reset goes through stop(), so the timer, the watch and the button text are all back at their
// start state before the laps and display are cleared.
void StopwatchPage::reset()
{
    stop();
    m_laps->clear();
    m_laps->hide();
    m_display->setText(Stopwatch::zeroDisplay());
}

// Called on every timeout while the watch runs.
void StopwatchPage::tick()
{
    m_display->setText(Stopwatch::displayText(m_stopwatch.elapsedTenths()));
}
