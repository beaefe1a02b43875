/*
 * Declares the launch plan page: a PlanPage with a period editor, a path field, the browse folder,
 * and browse, try-open and save steps.
 */
#pragma once

#include "plan_page.h"

class PeriodEditor;
class QLineEdit;

// 定时打开: the launch list and the launch editor.
class LaunchPage : public PlanPage
{
    Q_OBJECT
public:
    explicit LaunchPage(ConfigContext& context, QWidget* parent = nullptr);

    void preset();

protected:
    void fillInNewPlan() override;

private:
    void browse();
    void tryOpen();
    void save();

    PeriodEditor* m_period;
    QLineEdit* m_path;
    QString m_folder;
};
