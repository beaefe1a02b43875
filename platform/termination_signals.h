#pragma once

#include <QObject>


class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (the session ending, the terminal closed, Ctrl+C) into a Qt
// signal handled in the event loop, so that the program ends as it does when asked to quit.
// One instance at a time owns these signals; the programs it starts get the default handling.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;


signals:
    void received(int signalNumber);

private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
