#pragma once

#include "sound_messages.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <map>

// The agent's sound process: the program that decodes and plays every sound of the agent, so
// the agent itself never loads the audio and decoding libraries while it waits. It runs only
// around sounds: prepare() starts it ahead of a sound due soon, and it is ended once nothing
// has played on any channel for the linger time. A command when it is not running starts it.
class SoundProcess : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLingerMs = 10000;
    // Long enough for a loaded machine to start it; a reply later than this counts as none.
    static constexpr int kReplyTimeoutMs = 5000;

    explicit SoundProcess(QString program, int lingerMs = kLingerMs, QObject* parent = nullptr);
    ~SoundProcess() override;

    // Starts the process now, so that a sound due in the next seconds starts at once.
    void prepare();
    bool isRunning() const;
    qint64 processId() const { return m_process.processId(); }

    // Sends a command, starting the process if need be; false when it cannot be started. A
    // play or a chain of clips keeps the process running until the channel reports it over.
    bool send(const SoundMessage& command);
    // Sends a command and waits for the report of that command's serial; none when the process
    // could not be started, ended or did not answer in time.
    std::optional<SoundMessage> request(const SoundMessage& command, const QByteArray& reply);

signals:
    // A report of the process, other than an awaited reply; always delivered from the event
    // loop, never from inside a call to this class.
    void reported(const SoundMessage& report);
    // The process ended or could not be started: nothing plays on any channel.
    void lost();

private:
    bool ensureStarted();
    void readReports();
    // Holds the process while a channel plays, else lets it linger and end.
    void lingerOrHold();
    void endIfIdle();
    void onEnded();

    QString m_program;
    int m_lingerMs;
    QProcess m_process;
    SoundMessageReader m_reader;
    QTimer m_linger;
    std::map<quint8, bool> m_busy;
    std::map<quint8, quint32> m_lastSerial;
    bool m_ending = false;
    quint64 m_runs = 0;
    // While request() waits: what it waits for, and what came.
    std::optional<std::pair<SoundMessage, QByteArray>> m_awaiting;
    std::optional<SoundMessage> m_reply;
};
