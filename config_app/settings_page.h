#pragma once

#include "holiday_import.h"
#include "settings_page_values.h"

#include <QFutureWatcher>
#include <QWidget>

#include <array>

class HotKeyEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
struct ConfigContext;

// 设置: work days, the time announcement, the ring interval, autostart and the two hot keys.
// Filled once at start-up and not re-read; 确定 saves it and tells the agent.
class SettingsPage : public QWidget
{
    Q_OBJECT
  public:
    explicit SettingsPage(ConfigContext& context, QWidget* parent = nullptr);

    // Throws when config.ini cannot be read; the page then cannot be saved, so that nothing it
    // never read is written over the file.
    void preset();
    void save();

    SettingsPageValues values() const;

    // Merges the holiday days of an .ics file into the user's calendar file off the UI thread,
    // then reports and emits holidaysImported(). Ignored while an import runs.
    void importHolidays(const QString& icsPath);

    // Marks the hot keys the agent could not register (taken by the desktop or another program).
    void showHotKeyStates();

  signals:
    void holidaysImported();
    // The commands of 计划数据; whoever owns the plans carries them out.
    void exportPlansRequested();
    void importPlansRequested();
    void backupRequested();
    void restoreRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPushButton* planDataButton();
    void display(const SettingsPageValues& values);
    QString agentPath() const;
    void showHolidayYears();
    void showWakeAbility();
    void chooseHolidayFile();
    void reportImport();

    ConfigContext& m_context;
    std::array<QCheckBox*, 7> m_workdays{};
    QCheckBox* m_followHolidays;
    QLabel* m_holidayYears;
    QLabel* m_holidayProblem;
    QPushButton* m_importButton;
    QFutureWatcher<HolidayImport::Outcome> m_import;
    std::array<QRadioButton*, 4> m_modes{};
    std::array<QRadioButton*, 3> m_periods{};
    QComboBox* m_ringInterval;
    QCheckBox* m_autostart;
    QCheckBox* m_wakeFromSleep;
    QLabel* m_wakeAbility;
    HotKeyEdit* m_hideKey;
    HotKeyEdit* m_speakKey;
    QLabel* m_hideKeyState;
    QLabel* m_speakKeyState;
    QPushButton* m_saveButton;
};
