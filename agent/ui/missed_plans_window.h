#pragma once

#include "missed_plans.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

// Lists, without a sound, the plans that fell due while the computer slept or no agent ran.
// Misses found while it is open join the list. Closing it hands back everything it listed.
class MissedPlansWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("悦时电脑闹钟：错过的计划");

    explicit MissedPlansWindow(QWidget* parent = nullptr);

    // Adds them (a row listed already is brought up to date) and shows the window.
    void addPlans(const QList<MissedPlan>& plans);
    const QList<MissedPlan>& plans() const { return m_plans; }

signals:
    // The user closed the window: what it listed has been seen.
    void acknowledged(const QList<MissedPlan>& plans);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList();
    void fitToList();

    QLabel* m_intro;
    QTreeWidget* m_list;
    QPushButton* m_okButton;
    QList<MissedPlan> m_plans;
};
