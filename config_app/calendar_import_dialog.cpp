/*
 * Builds the preview of an .ics import from a parsed PlanCalendar::Result: a summary line, the
 * rows that would be added, and the refused events together with their reasons. The dialog only
 * shows the result. Its two buttons call accept and reject, and the caller acts on the answer of
 * exec().
 */
#include "calendar_import_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CalendarImportDialog::CalendarImportDialog(const PlanCalendar::Result& result,
                                           const QString& fileName, QWidget* parent)
    : QDialog(parent), m_added(new QListWidget(this)), m_refused(new QListWidget(this)),
      m_ok(new QPushButton(QStringLiteral("确定"), this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("CalendarImportDialog"));
    setWindowTitle(QStringLiteral("导入计划"));

    auto* summary =
        new QLabel(QStringLiteral("“%1”：%2").arg(fileName, result.summaryText()), this);
    summary->setObjectName(QStringLiteral("LabelSummary"));
    summary->setWordWrap(true);

    m_added->setObjectName(QStringLiteral("ListAdded"));
    m_added->setAccessibleName(QStringLiteral("将导入的计划"));
    // Each row is listed in the text PlanCalendar::rowText gives it.
    for (const PlanRecord& row : result.rows)
        m_added->addItem(PlanCalendar::rowText(row));
    auto* addedLabel =
        new QLabel(QStringLiteral("将导入的计划（%1 个）：").arg(result.rows.size()), this);
    addedLabel->setBuddy(m_added);

    m_refused->setObjectName(QStringLiteral("ListRefused"));
    m_refused->setAccessibleName(QStringLiteral("不能导入的事件及原因"));
    for (const PlanCalendar::Refused& refused : result.refused) {
        QString summaryText = refused.summary;
        // A summary that runs over several lines becomes one line, so each refused event stays a
        // single list item.
        summaryText.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_refused->addItem(QStringLiteral("%1：%2").arg(summaryText, refused.reason));
    }
    auto* refusedLabel =
        new QLabel(QStringLiteral("不能导入的事件（%1 个）：").arg(result.refused.size()), this);
    refusedLabel->setBuddy(m_refused);
    // With nothing refused, the list and its label are hidden and the dialog opens 100 pixels
    // shorter: 320 instead of 420.
    const bool anyRefused = !result.refused.isEmpty();
    refusedLabel->setVisible(anyRefused);
    m_refused->setVisible(anyRefused);

    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setAccessibleName(QStringLiteral("确定，导入以上计划"));
    // With no rows, 确定 is neither the default nor enabled, so Enter cannot accept an import of
    // nothing and only 取消 is left.
    m_ok->setDefault(!result.rows.isEmpty());
    m_ok->setEnabled(!result.rows.isEmpty());
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_cancel->setAccessibleName(QStringLiteral("取消，不导入"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(addedLabel);
    // The stretch factors 2 and 1 give the added list twice the spare height of the refused list.
    layout->addWidget(m_added, 2);
    layout->addWidget(refusedLabel);
    layout->addWidget(m_refused, 1);
    layout->addLayout(buttons);
    resize(520, anyRefused ? 420 : 320);
}
