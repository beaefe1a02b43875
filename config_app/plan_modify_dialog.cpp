/*
 * A dialog for viewing and changing one listed plan, built from the plan's ID and the texts of its
 * list line. The constructor lays out the fields; fill() then loads them from those texts and
 * shapes the form by the kind word. An alarm shows path and reminder text, 定时关机 puts the countdown
 * box in place of the path, and any other kind shows only the path. save() rereads the row by ID,
 * writes the edited fields, updates the list line if it is still there, tells the agent and
 * closes. If the row has gone, gone() warns and reloads instead.
 */
#include "plan_modify_dialog.h"

#include "accessibility.h"
#include "clock.h"
#include "config_context.h"
#include "editor_support.h"
#include "period_editor.h"
#include "plan_list_panel.h"
#include "time_field.h"
#include "time_texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Kinds are told apart by comparing the 计划类型 label with these words, so a kindWord matching
// neither of the first two gets the path-only form.
const QString kAlarmWord = QStringLiteral("闹铃");
const QString kShutdownWord = QStringLiteral("定时关机");
const QString kLaunchWord = QStringLiteral("定时打开");

// Columns of a list item: the caption (period word), then the sub-items.
enum Column { Caption = 0, Content = 1, Date = 2, Weekday = 3, Time = 4, Next = 5, Path = 6 };

// Throws std::runtime_error out of fill(), and so out of the constructor, when a line's time or
// date text does not parse.
[[noreturn]] void notValid(const QString& text, const char* what)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)).toStdString());
}

// Returns the label so the caller can rename or hide it together with its field, as fill() does
// for the path and reminder rows.
QLabel* addRow(QGridLayout* grid, int row, const QString& text, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

} // namespace

PlanModifyDialog::PlanModifyDialog(ConfigContext& context, const QString& kindWord, qint64 id,
                                   const QStringList& texts, PlanListPanel& list, QWidget* parent)
    : QDialog(parent), m_context(context), m_id(id), m_texts(texts), m_list(list),
      m_kind(new QLabel(kindWord, this)), m_date(new QDateEdit(this)),
      m_weekday(new QComboBox(this)), m_dayOfMonth(new QComboBox(this)),
      m_time(new TimeField(this)), m_path(new QLineEdit(this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)), m_delay(new QComboBox(this)),
      m_text(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("查看修改计划"));
    m_kind->setObjectName(QStringLiteral("Label2"));

    auto* periodRow = new QHBoxLayout;
    // Same captions, hints and index-to-PlanPeriod cast as the editors' radios. All of them become
    // children of periodBox once it takes this layout, so only one can be checked.
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(periodCaptions()[i], this);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setToolTip(periodHints()[i]);
        const auto period = static_cast<PlanPeriod>(i);
        connect(radio, &QRadioButton::clicked, this, [this, period] { onPeriodClicked(period); });
        periodRow->addWidget(radio);
        m_radios[i] = radio;
    }
    m_radios[0]->setChecked(true);
    auto* periodBox = new QWidget(this);
    periodBox->setLayout(periodRow);
    periodRow->setContentsMargins(0, 0, 0, 0);

    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_date->setCalendarPopup(true);
    m_weekday->setObjectName(QStringLiteral("ComboBox1"));
    EditorSupport::makeTypable(*m_weekday);
    m_weekday->addItems(TimeTexts::weekdayChars());
    m_dayOfMonth->setObjectName(QStringLiteral("ComboBox2"));
    EditorSupport::makeTypable(*m_dayOfMonth);
    m_dayOfMonth->addItems(dayOfMonthItems());
    // Replaced only for a monthly plan; the setPeriodControls() call in fill() decides its final
    // enabled state.
    m_dayOfMonth->setCurrentText(QStringLiteral("1号"));
    m_dayOfMonth->setEnabled(false);
    m_time->setObjectName(QStringLiteral("DateTimePicker2"));
    m_path->setObjectName(QStringLiteral("Edit1"));
    m_browse->setObjectName(QStringLiteral("Button1"));
    m_delay->setObjectName(QStringLiteral("ComboBox3"));
    EditorSupport::makeTypable(*m_delay);
    // Thirteen choices, 0 to 60 seconds in steps of five, hidden unless fill() finds a shutdown
    // plan.
    for (int seconds = 0; seconds <= 60; seconds += 5)
        m_delay->addItem(QString::number(seconds));
    m_delay->hide();
    m_text->setObjectName(QStringLiteral("Edit2"));
    // A placeholder; for an alarm, fill() replaces it with the line's Content text.
    m_text->setText(QStringLiteral("无"));

    auto* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_delay, 1);
    pathRow->addWidget(m_browse);
    auto* pathBox = new QWidget(this);
    pathBox->setLayout(pathRow);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("计划类型："), this), 0, 0);
    grid->addWidget(m_kind, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("计划周期："), this), 1, 0);
    grid->addWidget(periodBox, 1, 1);
    addRow(grid, 2, QStringLiteral("日         期："), m_date, this);
    addRow(grid, 3, QStringLiteral("星         期："), m_weekday, this);
    addRow(grid, 4, QStringLiteral("每         月："), m_dayOfMonth, this);
    addRow(grid, 5, QStringLiteral("具体时间："), m_time, this);
    m_pathLabel = addRow(grid, 6, QStringLiteral("路         径："), pathBox, this);
    m_pathLabel->setObjectName(QStringLiteral("Label6"));
    m_textLabel = addRow(grid, 7, QStringLiteral("提醒内容："), m_text, this);
    m_textLabel->setObjectName(QStringLiteral("Label7"));
    grid->setColumnStretch(1, 1);

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("Button3"));
    saveButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &PlanModifyDialog::browse);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &PlanModifyDialog::save);

    fill();
    publishAccessibility(this);
    // The path row's label names the field the kind shows.
    m_path->setAccessibleName(QStringLiteral("路径"));
    m_delay->setAccessibleName(QStringLiteral("倒数秒数"));
}

void PlanModifyDialog::fill()
{
    const QString timeText = text(Time);
    // The time must parse for every kind, and notValid() ends construction if it does not.
    const auto time = TimeTexts::parseTime(timeText);
    if (!time)
        notValid(timeText, "time");
    // Set before the period, so a weekly plan shows its stored weekday; only a later user click on
    // 每周 replaces it with today's.
    m_weekday->setCurrentText(text(Weekday));
    m_time->setTime(*time);

    const QString kind = m_kind->text();
    if (kind == kAlarmWord) {
        m_path->setText(text(Path));
        m_text->setText(text(Content));
    } else if (kind == kShutdownWord) {
        // For a shutdown plan the Content column holds the countdown seconds, which are shown in
        // the delay box in place of the path.
        m_delay->setCurrentText(text(Content));
        m_pathLabel->setText(QStringLiteral("倒数秒数："));
        m_delay->show();
        m_browse->hide();
        m_text->hide();
        m_textLabel->hide();
        m_path->hide();
    } else {
        m_path->setText(text(Path));
        m_text->hide();
        m_textLabel->hide();
    }

    // The radio is checked and the fields enabled together, because setChecked() emits no clicked
    // signal that would reach onPeriodClicked().
    const PlanPeriod period = periodFromWord(text(Caption));
    m_radios[int(period)]->setChecked(true);
    setPeriodControls(period);
    // Today unless the plan's own date is shown: a plan switched to 仅一次 without touching
    // the date must still fall due.
    m_date->setDate(m_context.clock.now().date());
    // Only a caption that is exactly the 仅一次 word has its Date text parsed, and a text that does
    // not parse throws.
    if (period == PlanPeriod::Once && text(Caption) == periodWord(PlanPeriod::Once)) {
        const QString dateText = text(Date);
        const auto date = TimeTexts::parseDate(dateText);
        if (!date)
            notValid(dateText, "date");
        m_date->setDate(*date);
    } else if (period == PlanPeriod::Monthly) {
        m_dayOfMonth->setCurrentText(text(Date));
    }
}

void PlanModifyDialog::setPeriodControls(PlanPeriod period)
{
    const PeriodControls controls = periodControls(period);
    m_weekday->setEnabled(controls.weekday);
    m_date->setEnabled(controls.date);
    m_dayOfMonth->setEnabled(controls.dayOfMonth);
}

void PlanModifyDialog::onPeriodClicked(PlanPeriod period)
{
    setPeriodControls(period);
    // Choosing 每周 by hand puts in today's weekday, replacing the one loaded from the line.
    if (period == PlanPeriod::Weekly)
        m_weekday->setCurrentText(TimeTexts::weekdayChar(m_context.clock.now().date()));
}

PlanPeriod PlanModifyDialog::period() const
{
    for (int i = 0; i < 5; ++i) {
        if (m_radios[i]->isChecked())
            return static_cast<PlanPeriod>(i);
    }
    return PlanPeriod::Once;
}

void PlanModifyDialog::browse()
{
    // An alarm picks a sound with a music filter and may name a file that does not exist; other
    // kinds must pick an existing file.
    const bool music = m_kind->text() == kAlarmWord;
    const QString filter =
        music ? QStringLiteral("所有支持的格式 (*.wav *.mid *.rmi *.midi *.mp3 *.wma "
                               "*cda *.aif *.au *.snd *.wax *.asx *.wm *.wmx);;所有文件 (*)")
              : EditorSupport::kAllFilesFilter;
    const QString path = EditorSupport::browseFile(this, QString(), filter,
                                                   music ? EditorSupport::FileChoice::MayBeMissing
                                                         : EditorSupport::FileChoice::MustExist);
    // Cancelling gives an empty path and leaves the field as it was.
    if (!path.isEmpty())
        m_path->setText(path);
}

void PlanModifyDialog::save()
{
    // The row is read again by ID, so the write starts from the table's current values and not
    // from the line texts the dialog opened with.
    std::optional<PlanRecord> row = m_context.table->find(m_id);
    if (!row) {
        gone();
        return;
    }
    const QString kind = m_kind->text();
    QString content;
    // Content depends on the kind: the reminder text, the countdown seconds, or PlanTexts::kNone
    // for any other kind.
    if (kind == kAlarmWord)
        content = m_text->text();
    else if (kind == kShutdownWord)
        content = m_delay->currentText();
    else
        content = PlanTexts::kNone;
    // periodFields() turns the checked period and the three field texts into the texts to store.
    const PeriodFields fields = periodFields(period(), TimeTexts::dateText(m_date->date()),
                                             m_weekday->currentText(), m_dayOfMonth->currentText());
    const QString timeText = TimeTexts::timeText(m_time->time());

    row->period = fields.period;
    row->content = content;
    row->date = fields.date;
    row->weekday = fields.weekday;
    row->time = timeText;
    // A shutdown plan keeps its stored path, because its path field is hidden.
    if (kind != kShutdownWord)
        row->path = m_path->text();
    // An update that fails is handled the same way as a row that is missing.
    if (!m_context.table->update(*row)) {
        gone();
        return;
    }

    // The line is looked up again by ID because a reload may have replaced the items. If it has
    // gone, the table is still updated and only the line is left unchanged.
    if (QTreeWidgetItem* item = m_list.item(m_id)) {
        item->setText(Caption, fields.period);
        item->setText(Content, content);
        item->setText(Date, fields.date);
        item->setText(Weekday, fields.weekday);
        item->setText(Time, timeText);
        // The next-run cell is worked out again from the saved row and the current time, giving
        // its text, tooltip and sort order.
        PlanListPanel::setNextRun(item, Next,
                                  NextRun::describe(*row, m_context.clock.now(), m_context.workWeek()));
        if (kind != kShutdownWord)
            item->setText(Path, m_path->text());
    }
    // Before the box, so the agent reads the change while the box waits for the user.
    broadcastNotice(Notice::Refresh);
    // oneOffHasPassed() checks the saved fields against the current time, and savedText() builds
    // the message from its answer.
    m_context.messages.information(savedText(QStringLiteral("恭喜您，计划保存成功！"),
                                             oneOffHasPassed(fields, timeText, m_context.clock.now())));
    accept();
}

void PlanModifyDialog::gone()
{
    // Written nowhere: another plan's row or line must never take these edits.
    m_context.messages.warning(kPlanGone);
    // Reloaded so the lists drop the missing row before the dialog closes.
    m_context.reloadPlanLists();
    reject();
}
