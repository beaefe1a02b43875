#pragma once

#include "plan_periods.h"

#include <QDialog>

#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TimeField;
class PlanListPanel;
struct ConfigContext;

// 查看修改计划: changes the period, date, weekday, day of month, time and the kind's own
// value of one alarm, shutdown or launch plan. It starts from the texts of the plan's list
// line and writes back both the table row and the line, found again by the plan's ID at the
// save: the lists may have been rebuilt while the dialog was open.
class PlanModifyDialog : public QDialog
{
    Q_OBJECT
public:
    // kindWord: 闹铃, 定时关机 or 定时打开; texts: the line's columns. Throws when the time
    // (or a one-off plan's date) cannot be read; then the dialog is not shown.
    PlanModifyDialog(ConfigContext& context, const QString& kindWord, qint64 id,
                     const QStringList& texts, PlanListPanel& list, QWidget* parent = nullptr);

private:
    void fill();
    void setPeriodControls(PlanPeriod period);
    void onPeriodClicked(PlanPeriod period);
    void browse();
    void save();
    // The plan's row went while the dialog was open.
    void gone();
    PlanPeriod period() const;

    QString text(int column) const { return m_texts.value(column); }

    ConfigContext& m_context;
    const qint64 m_id;
    const QStringList m_texts;
    PlanListPanel& m_list;
    QLabel* m_kind;
    std::array<QRadioButton*, 5> m_radios{};
    QDateEdit* m_date;
    QComboBox* m_weekday;
    QComboBox* m_dayOfMonth;
    TimeField* m_time;
    QLabel* m_pathLabel;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QComboBox* m_delay;
    QLabel* m_textLabel;
    QLineEdit* m_text;
};
