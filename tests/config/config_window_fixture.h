#pragma once

#include "config_application.h"
#include "main_window.h"
#include "notices.h"
#include "notices_interface.h"
#include "plan_table.h"
#include "sound_player.h"
#include "settings_file.h"
#include "test_support.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

// Records what the listen buttons asked of the preview channel.
class FakePreviewPlayer final : public SoundPlayer
{
public:
    void pause() override { calls << QStringLiteral("pause"); }
    bool isPlaying() const override { return false; }
    std::array<float, 512> spectrum() const override { return {}; }
    bool open(const QString& path) override
    {
        calls << QStringLiteral("open ") + path;
        return !path.endsWith(QStringLiteral(".bad"));
    }
    void play() override { calls << QStringLiteral("play"); }
    void stop() override { calls << QStringLiteral("stop"); }

    QStringList calls;
};

// Portable: data.tdb and config.ini beside the programs. Installed: in a data folder of their
// own, while the shipped music stays in the programs' folder.
enum class FolderLayout { Portable, Installed };
Q_DECLARE_METATYPE(FolderLayout)

// A main window on a fresh program folder: its own data.tdb and config.ini, a clock that
// stands still, and the notices it sends, heard on the session bus.
class ConfigWindowFixture
{
public:
    explicit ConfigWindowFixture(const QDateTime& now, FolderLayout layout = FolderLayout::Portable);
    ~ConfigWindowFixture();

    // The programs' folder, with the shipped music in sound/.
    QString folder() const { return m_dir.path(); }
    QString dataFolder() const { return m_dataFolder; }
    QString tablePath() const { return QDir(m_dataFolder).filePath(QStringLiteral("data.tdb")); }
    SettingsFile settings() const
    {
        return SettingsFile(QDir(m_dataFolder).filePath(QStringLiteral("config.ini")), folder());
    }
    PlanTable& table() { return *m_table; }
    QByteArray settingsBytes() const;

    // Creates the window, so that answers can be queued before it starts.
    void create();
    // Starts and shows the window (creating it first if need be); false when start() refused.
    bool open();
    MainWindow& window() { return *m_window; }
    ConfigMessageBox& messages() { return m_window->message1(); }

    template<typename T> T* find(const QString& name) const
    {
        T* child = m_window->findChild<T*>(name);
        if (!child)
            qWarning("no control %s", qPrintable(name));
        return child;
    }
    void click(const QString& buttonName);
    QStringList listTexts(const QString& listName, int column) const;
    // The names of the notices sent so far: a marker sent after them on the same connection
    // arrives after them, so nothing on its way is missed.
    QStringList notices();
    // Runs action on the next message box once it runs its own event loop; the action must
    // close it (answer()). Timers go on beneath it as they do for the user.
    void whenMessageBoxShown(std::function<void(QMessageBox*)> action);
    static void answer(QMessageBox* box, QMessageBox::StandardButton button);

    ManualClock clock;
    FakePreviewPlayer preview;
    FakePreviewPlayer guide;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_ownDataFolder;
    QString m_dataFolder;
    std::unique_ptr<PlanTable> m_table;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<OrgYueshiNoticesInterface> m_listener;
    std::unique_ptr<QTimer> m_watchdog;
    int m_drivenBoxes = 0; // boxes a test acts on: the watchdog leaves them open
    QStringList m_notices;
    QStringList m_faults; // fail the test when the fixture goes, whatever it checked
};

ConfigApplication& configApp();

// Runs action on the next modal dialog once it is shown (inside its own event loop).
void whenModalShown(std::function<void(QWidget*)> action);

#define CONFIG_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        ConfigApplication app(argc, argv);                                                         \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
