#pragma once

#include "time_client.h"

#include <QDialog>

#include <memory>
#include <stdexcept>

class AgentMessageBox;
class Clock;
class QComboBox;
class QLabel;
class QPushButton;
class SystemTimeSetter;

// A time server could not be asked; shown by the agent's general error handler.
class TimeQueryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "校对时间": compares the computer's clock with an RFC 868 server and sets it on request. The
// queries run while the window waits, so the agent's timers and tray go on meanwhile. A window
// closed while the clock is being set leaves the setter to finish under the window's parent.
class TimeSyncWindow : public QDialog
{
    Q_OBJECT
public:
    TimeSyncWindow(const Clock& clock, AgentMessageBox& messages,
                   std::unique_ptr<SystemTimeSetter> setter, QWidget* parent = nullptr);
    ~TimeSyncWindow() override;

    static const QStringList& servers();
    TimeClient& timeClient() { return m_client; }

    void bsSkinButton1Click(); // 获取时间
    void bsSkinButton3Click(); // 校对时间

private:
    enum class Step { Idle, Show, Sync, ShowAfterSync };

    bool startQuery(Step step);
    void answered(const QDateTime& network);
    void failed(const QString& message);
    void clockSet(const QString& error);
    void showLines(const QDateTime& network);
    void setBusy(bool busy);

    const Clock& m_clock;
    AgentMessageBox& m_messages;
    std::unique_ptr<SystemTimeSetter> m_setter;
    TimeClient m_client;
    Step m_step = Step::Idle;
    QString m_host;
    bool m_answerWasNothing = false;
    QString m_setError;

    QComboBox* m_server;
    QPushButton* m_getButton;
    QPushButton* m_syncButton;
    QPushButton* m_exitButton;
    QLabel* m_systemLine;
    QLabel* m_networkLine;
    QLabel* m_differenceLine;
};
