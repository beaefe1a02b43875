/*
 * Builds a throwaway program folder with empty sound files and a fresh plan table, then opens a
 * MainWindow on it with a still clock and fake players. It hears the window's notices on the
 * session bus. Message boxes are policed by a 50 ms watchdog: a box that no whenMessageBoxShown
 * call announced is closed and recorded as a fault. m_drivenBoxes counts the announced boxes still
 * to come, and the destructor turns leftover counts and faults into a test failure. Answers must
 * be queued before the call that shows the box, which is why create() can run before open().
 */
#include "config_window_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>

// m_dataFolder is initialised from m_dir and m_ownDataFolder, which works because both are
// declared before it in the class. Installed puts the data in the second temporary folder;
// Portable shares the programs' folder.
ConfigWindowFixture::ConfigWindowFixture(const QDateTime& now, FolderLayout layout)
    : clock(now), m_dataFolder(layout == FolderLayout::Installed ? m_ownDataFolder.path() : m_dir.path())
{
    QVERIFY(QDir(folder()).mkpath(QStringLiteral("sound")));
    // Opening for writing creates each file empty. The QFile closes it as it leaves scope, so only
    // the names and the folder are provided.
    for (const QString& name : {QStringLiteral("sound/爱的纪念.mp3"), QStringLiteral("sound/爱的纪念.wma")}) {
        QFile shipped(QDir(folder()).filePath(name));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
    }
    // The table file is made on disk before PlanTable opens it.
    createPlanTableFile(tablePath());
    m_table = std::make_unique<PlanTable>(tablePath());
    // Each Notice heard is appended to m_notices. The listener is also the connection's context,
    // so the lambda goes away with it.
    m_listener = std::make_unique<OrgYueshiNoticesInterface>(QString(), Bus::kNoticesPath,
                                                             QDBusConnection::sessionBus());
    QObject::connect(m_listener.get(), &OrgYueshiNoticesInterface::Notice, m_listener.get(),
                     [this](const QString& name) { m_notices << name; });

    // A message box no answer was queued for would wait for a click forever: close it, and
    // fail the test, which did not expect it.
    m_watchdog = std::make_unique<QTimer>();
    m_watchdog->setInterval(50);
    QObject::connect(m_watchdog.get(), &QTimer::timeout, m_watchdog.get(), [this] {
        // While any announced box is pending, the watchdog stands down entirely, even for a
        // different box, so that it does not race the poll in whenMessageBoxShown.
        if (m_drivenBoxes > 0)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_faults << QStringLiteral("unexpected message box: ") + box->text();
            // Rejecting ends the box's own event loop, so the code that showed it returns and the
            // test goes on.
            box->reject();
        }
    });
    m_watchdog->start();
}

ConfigWindowFixture::~ConfigWindowFixture()
{
    // A positive count here means a poll never found its box.
    if (m_drivenBoxes > 0)
        m_faults << QStringLiteral("%1 message box(es) the test waited for never showed")
                        .arg(m_drivenBoxes);
    if (m_faults.isEmpty())
        return;
    // Runs as the test function returns, so the faults count against it.
    const QString faults = m_faults.join(QStringLiteral("; "));
    // If the test has already failed, the faults are only logged, so the first failure stays the
    // one reported.
    if (QTest::currentTestFailed())
        qWarning("%s", qPrintable(faults));
    else
        QTest::qFail(qPrintable(faults), __FILE__, __LINE__);
}

QByteArray ConfigWindowFixture::settingsBytes() const
{
    // Reads config.ini from the data folder, so with the Installed layout it does not look beside
    // the programs.
    return fileBytes(QDir(m_dataFolder).filePath(QStringLiteral("config.ini")));
}

void ConfigWindowFixture::create()
{
    // The window gets the programs' folder for the shipped music, the data folder for data.tdb and
    // config.ini, the still clock and the fake preview player.
    m_window = std::make_unique<MainWindow>(folder(), m_dataFolder, clock, preview);
    // No real-time clock: what the settings page finds out about waking never asks the machine.
    m_window->context().rtcClassFolder = QDir(folder()).filePath(QStringLiteral("no-rtc"));
    m_window->setGuideSound(guide);
}

bool ConfigWindowFixture::open()
{
    if (!m_window)
        create();
    // When start() refuses, the window is never shown.
    if (!m_window->start())
        return false;
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get());
}

void ConfigWindowFixture::click(const QString& buttonName)
{
    auto* button = find<QAbstractButton>(buttonName);
    QVERIFY2(button, qPrintable(buttonName));
    QVERIFY2(button->isEnabled(), qPrintable(buttonName + QStringLiteral(" is disabled")));
    // The enabled check above matters because a click on a disabled button does nothing and would
    // fail silently.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QStringList ConfigWindowFixture::listTexts(const QString& listName, int column) const
{
    QStringList texts;
    auto* list = find<QTreeWidget>(listName);
    // Only top-level items count, in list order. Child items are not collected.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

QStringList ConfigWindowFixture::notices()
{
    const QString marker = QStringLiteral("标记");
    QDBusMessage signal = QDBusMessage::createSignal(Bus::kNoticesPath, Bus::kNoticesInterface, QStringLiteral("Notice"));
    signal << marker;
    QDBusConnection::sessionBus().send(signal);
    // Waits up to 10 s. On timeout a fault is recorded, but whatever was heard is still returned.
    if (!QTest::qWaitFor([this, &marker] { return m_notices.contains(marker); }, 10000))
        m_faults << QStringLiteral(
            "the marker notice did not come back: the notices heard are not all that were sent");
    QStringList heard = m_notices;
    // Clearing means the next call returns only notices sent after this one.
    m_notices.clear();
    heard.removeAll(marker);
    return heard;
}

void ConfigWindowFixture::whenMessageBoxShown(std::function<void(QMessageBox*)> action)
{
    // Counted before the box appears, so the watchdog already leaves it alone.
    ++m_drivenBoxes;
    auto* poll = new QTimer(m_watchdog.get()); // goes with the fixture if no box ever shows
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the action runs, so the timer cannot fire again while the action spins an
        // event loop. deleteLater frees the timer once control is back in the event loop.
        poll->stop();
        poll->deleteLater();
        action(box);
        // An action that failed half-way leaves the box open: close it, or the test hangs.
        if (box->isVisible())
            box->reject();
        // Only after the box has closed does the count drop and the watchdog resume.
        --m_drivenBoxes;
    });
    poll->start();
}

void ConfigWindowFixture::answer(QMessageBox* box, QMessageBox::StandardButton button)
{
    // button() gives null when the box has no such standard button, which the check below reports.
    QAbstractButton* pressed = box->button(button);
    QVERIFY2(pressed, "no such button on the box");
    pressed->click();
}

ConfigApplication& configApp()
{
    // Holds only when the running application is a ConfigApplication, as CONFIG_TEST_MAIN creates.
    return *static_cast<ConfigApplication*>(QCoreApplication::instance());
}

void whenModalShown(std::function<void(QWidget*)> action)
{
    // Parented to the application, so if no modal ever shows, the timer keeps polling until exit.
    // It matches any visible modal widget and does not tell any fixture's watchdog about it.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}
