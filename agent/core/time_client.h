#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

// An RFC 868 (Time Protocol) client over TCP. Asynchronous: the agent's timers and tray go on
// while a server is asked.
class TimeClient : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 37;
    static constexpr int kReadTimeoutMs = 1500;
    static constexpr int kConnectTimeoutMs = 5000;

    explicit TimeClient(QObject* parent = nullptr);

    void setPort(quint16 port) { m_port = port; }
    // One query at a time; a new one ends the one running.
    void query(const QString& host);
    bool isBusy() const { return m_state != State::Idle; }
    // When the last answer arrived, to carry the network time forward.
    const QElapsedTimer& answeredAt() const { return m_answeredAt; }

    // The local time of a protocol value: seconds since 1900-01-01 UTC plus the delay.
    static QDateTime localTimeOf(quint32 seconds, qint64 delaySeconds);
    // What a server that says nothing gives: date count 0, 1899-12-30 00:00.
    static QDateTime nothingRead();
    static bool isNothingRead(const QDateTime& time) { return time == nothingRead(); }

signals:
    // nothingRead() when the server answered nothing within the read timeout.
    void answered(const QDateTime& networkTime);
    void failed(const QString& message);

private:
    enum class State { Idle, Connecting, Reading, Closing };

    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onTimeout();
    void finish(const QDateTime& time);
    void fail(const QString& message);
    void reset();

    QTcpSocket m_socket;
    QTimer m_timer;
    QElapsedTimer m_roundTrip;
    QElapsedTimer m_answeredAt;
    QByteArray m_answer;
    QString m_host;
    quint16 m_port = kPort;
    qint64 m_delaySeconds = 0;
    State m_state = State::Idle;
};

// The lines of the time synchronisation window.
namespace TimeSyncTexts {
// Date and time, the time left out at exactly midnight.
QString momentText(const QDateTime& moment);
// Size of the difference only: "1天2小时3分4秒".
QString differenceText(const QDateTime& a, const QDateTime& b);
} // namespace TimeSyncTexts
