/*
 * Builds steps one and two as two group boxes: five period radio buttons, and a form with time,
 * weekday, date and day-of-month fields. Clicking a radio enables only the fields its period
 * needs, as periodControls() says. preset() fills every field from one moment, and period(),
 * fields() and timeText() read the form back for saving. A radio's index is cast straight to
 * PlanPeriod, so the captions, the hints, Names::radios and the enum must all keep one order.
 */
#include "period_editor.h"

#include "editor_support.h"
#include "time_field.h"
#include "time_texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Entry i is the caption of PlanPeriod value i; this editor and the modification dialog both cast
// the index to the enum.
const std::array<QString, 5>& periodCaptions()
{
    static const std::array<QString, 5> captions{QStringLiteral("仅一次"), QStringLiteral("每天"),
                                                 QStringLiteral("每周"), QStringLiteral("工作日"),
                                                 QStringLiteral("每月")};
    return captions;
}

const std::array<QString, 5>& periodHints()
{
    static const std::array<QString, 5> hints{
        QStringLiteral("计划只执行一次，执行完之后将被删除"), QStringLiteral("计划每天都执行"),
        QStringLiteral("计划每周执行一次"), QStringLiteral("计划将按您设置的工作日执行"),
        QStringLiteral("计划每月执行一次")};
    return hints;
}

// Always 31 entries, 1号 to 31号, whatever the month; callers select one with setCurrentText(), so
// the text they pass must have this same form to match.
QStringList dayOfMonthItems()
{
    QStringList items;
    for (int day = 1; day <= 31; ++day)
        items << QString::number(day) + QStringLiteral("号");
    return items;
}

PeriodEditor::PeriodEditor(const Names& names, QWidget* parent) : QWidget(parent)
{
    auto* periodGroup = new QGroupBox(QStringLiteral("第一步：选择周期"), this);
    auto* periodLayout = new QVBoxLayout(periodGroup);

    // Each field is made in the group that lays it out, after its label: moved there, it would
    // be styled a second time. Made before the radio buttons, the fields come first on Tab.
    auto* timeGroup = new QGroupBox(QStringLiteral("第二步：设置时间"), this);
    const auto label = [timeGroup](const QString& text) { return new QLabel(text, timeGroup); };
    QLabel* timeLabel = label(QStringLiteral("时间："));
    m_time = new TimeField(timeGroup);
    QLabel* weekdayLabel = label(QStringLiteral("星期："));
    m_weekday = new QComboBox(timeGroup);
    QLabel* dateLabel = label(QStringLiteral("日期："));
    m_date = new QDateEdit(timeGroup);
    QLabel* dayOfMonthLabel = label(QStringLiteral("每月："));
    m_dayOfMonth = new QComboBox(timeGroup);

    // The radios share periodGroup as parent, so Qt lets only one be checked; each passes its own
    // index, as a PlanPeriod, to onPeriodClicked().
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(periodCaptions()[i], periodGroup);
        radio->setObjectName(names.radios[i]);
        radio->setToolTip(periodHints()[i]);
        periodLayout->addWidget(radio);
        const auto period = static_cast<PlanPeriod>(i);
        connect(radio, &QRadioButton::clicked, this, [this, period] { onPeriodClicked(period); });
        m_radios[i] = radio;
    }
    // Once is the starting period, which is why the weekday and day-of-month boxes start disabled
    // below; setChecked() emits no clicked signal, so nothing else adjusts them here.
    m_radios[0]->setChecked(true);

    m_time->setObjectName(names.timePicker);
    m_weekday->setObjectName(names.weekdayBox);
    EditorSupport::makeTypable(*m_weekday);
    m_weekday->addItems(TimeTexts::weekdayChars());
    m_weekday->setEnabled(false);
    m_date->setObjectName(names.datePicker);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_date->setCalendarPopup(true);
    m_dayOfMonth->setObjectName(names.dayOfMonthBox);
    EditorSupport::makeTypable(*m_dayOfMonth);
    m_dayOfMonth->addItems(dayOfMonthItems());
    m_dayOfMonth->setEnabled(false);

    // Each label becomes its field's buddy, which ties the two together for focus.
    auto* form = new QFormLayout(timeGroup);
    const std::pair<QLabel*, QWidget*> rows[] = {
        {timeLabel, m_time}, {weekdayLabel, m_weekday}, {dateLabel, m_date}, {dayOfMonthLabel, m_dayOfMonth}};
    for (const auto& [rowLabel, field] : rows) {
        rowLabel->setBuddy(field);
        form->addRow(rowLabel, field);
    }

    // The time group takes all spare width (stretch 1), and the period group keeps its size hint.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(periodGroup);
    layout->addWidget(timeGroup, 1);
}

void PeriodEditor::preset(const QDateTime& now)
{
    // Five seconds ahead, so a plan saved at once is not already due.
    m_time->setTime(now.addSecs(5).time());
    m_date->setDate(now.date());
    m_weekday->setCurrentText(TimeTexts::weekdayChar(now.date()));
    m_dayOfMonth->setCurrentText(TimeTexts::dayOfMonthText(now.date()));
}

// Returns the index of the first checked radio; one radio is checked from the constructor on, so
// the Once fallback is reached only if none is.
PlanPeriod PeriodEditor::period() const
{
    for (int i = 0; i < 5; ++i) {
        if (m_radios[i]->isChecked())
            return static_cast<PlanPeriod>(i);
    }
    return PlanPeriod::Once;
}

PeriodFields PeriodEditor::fields() const
{
    // All three field texts are passed whatever the period, and periodFields() keeps the ones that
    // period uses.
    return periodFields(period(), TimeTexts::dateText(m_date->date()), m_weekday->currentText(),
                        m_dayOfMonth->currentText());
}

QString PeriodEditor::timeText() const
{
    return TimeTexts::timeText(m_time->time());
}

void PeriodEditor::onPeriodClicked(PlanPeriod period)
{
    // Runs only on a user click, not on setChecked(), so code that checks a radio itself must also
    // set the enabled state of the fields.
    const PeriodControls controls = periodControls(period);
    m_weekday->setEnabled(controls.weekday);
    m_date->setEnabled(controls.date);
    m_dayOfMonth->setEnabled(controls.dayOfMonth);
}
