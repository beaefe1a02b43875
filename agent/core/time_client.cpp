/*
 * Asks an RFC 868 time server over TCP and turns its four-byte answer into a local time, and
 * formats the time synchronisation window's lines. query() resets any earlier query and moves
 * through Connecting, Reading and Closing, with one single-shot timer guarding each wait. Socket
 * signals and the timer all end in finish() or fail(), which return to Idle before emitting
 * answered() or failed().
 */
#include "time_client.h"

#include "time_texts.h"

#include <QtEndian>

namespace {
// RFC 868 values wrap in February 2036; values below this one lie after the wrap.
constexpr quint32 kEraPivot = 0x80000000u;
constexpr qint64 kEraSeconds = Q_INT64_C(0x100000000);
} // namespace

TimeClient::TimeClient(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TimeClient::onTimeout);
    connect(&m_socket, &QTcpSocket::connected, this, &TimeClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TimeClient::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TimeClient::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TimeClient::onError);
}

QDateTime TimeClient::localTimeOf(quint32 seconds, qint64 delaySeconds)
{
    qint64 since1900 = seconds;
    // Example: 16 lies below the pivot, so it counts as 16 + 2^32 seconds, a moment after the 2036
    // wrap.
    if (seconds < kEraPivot)
        since1900 += kEraSeconds;
    // The delay is added so that the time is the server's time carried forward to when the answer
    // reached the client.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).addSecs(since1900 + delaySeconds).toLocalTime();
}

QDateTime TimeClient::nothingRead()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

void TimeClient::query(const QString& host)
{
    reset();
    m_host = host;
    m_state = State::Connecting;
    m_roundTrip.start();
    m_timer.start(kConnectTimeoutMs);
    m_socket.connectToHost(host, m_port);
}

void TimeClient::onConnected()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Reading;
    m_timer.start(kReadTimeoutMs);
}

void TimeClient::onReadyRead()
{
    m_answer += m_socket.readAll();
    if (m_state == State::Reading) {
        if (m_answer.size() < 4) {
            m_timer.start(kReadTimeoutMs); // each wait has its own time-out
            return;
        }
        // Half the whole query's round trip, connection included, in whole seconds: a 3000 ms
        // round trip adds 1 s.
        m_delaySeconds = m_roundTrip.elapsed() / 2 / 1000;
        m_answeredAt.start();
        m_state = State::Closing;
        // The server closes after its four bytes; waiting for that tells a time server from
        // one that talks some other protocol.
        m_timer.start(kReadTimeoutMs);
    }
    // A fifth byte fails the query at once, even when it came in the same read as the first four.
    if (m_state == State::Closing && m_answer.size() > 4)
        fail(tr("“%1”的回答不是时间服务器的回答。").arg(m_host));
}

void TimeClient::onDisconnected()
{
    if (m_state == State::Idle)
        return;
    m_answer += m_socket.readAll();
    // A close in Connecting or Reading, or in Closing after more than four bytes, ends in a
    // failure.
    if (m_state == State::Closing && m_answer.size() > 4) {
        fail(tr("“%1”的回答不是时间服务器的回答。").arg(m_host));
        return;
    }
    if (m_state == State::Closing) {
        finish(localTimeOf(qFromBigEndian<quint32>(m_answer.constData()), m_delaySeconds));
        return;
    }
    fail(tr("时间服务器“%1”在发回完整的时间之前断开了连接。").arg(m_host));
}

void TimeClient::onError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Idle || error == QAbstractSocket::RemoteHostClosedError)
        return; // the close itself is handled on disconnection
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        fail(tr("找不到时间服务器“%1”，请检查服务器地址和网络连接。").arg(m_host));
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(tr("时间服务器“%1”拒绝了连接（端口 %2）。").arg(m_host).arg(m_port));
        return;
    default:
        fail(tr("无法连接时间服务器“%1”：%2").arg(m_host, m_socket.errorString()));
        return;
    }
}

void TimeClient::onTimeout()
{
    switch (m_state) {
    case State::Idle:
        return;
    case State::Connecting:
        fail(tr("连接时间服务器“%1”超时。").arg(m_host));
        return;
    case State::Reading:
        // A server that accepted the connection but sent nothing yields nothingRead() rather than
        // a failure; one to three bytes count as an incomplete answer.
        if (m_answer.isEmpty())
            finish(nothingRead());
        else
            fail(tr("时间服务器“%1”的回答不完整。").arg(m_host));
        return;
    case State::Closing:
        // Some servers keep the connection open: four bytes are the whole answer.
        finish(localTimeOf(qFromBigEndian<quint32>(m_answer.constData()), m_delaySeconds));
        return;
    }
}

void TimeClient::finish(const QDateTime& time)
{
    // Idle before listeners are told, so isBusy() is false in their slots.
    reset();
    emit answered(time);
}

void TimeClient::fail(const QString& message)
{
    reset();
    emit failed(message);
}

void TimeClient::reset()
{
    // The state is set to Idle before the abort, so the Idle checks in onDisconnected() and
    // onError() drop what the abort itself signals.
    m_state = State::Idle;
    m_timer.stop();
    m_socket.abort();
    m_answer.clear();
    m_delaySeconds = 0;
}

namespace TimeSyncTexts {

QString momentText(const QDateTime& moment)
{
    const QString date = TimeTexts::dateText(moment.date());
    if (moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + TimeTexts::timeText(moment.time());
}

QString differenceText(const QDateTime& a, const QDateTime& b)
{
    // Between the wall-clock times the lines show (the zone's history before 1900 would
    // otherwise add minutes), in 64 bits: a server that said nothing lies 127 years back.
    const auto wall = [](const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); };
    const qint64 d = qAbs(wall(a).msecsTo(wall(b))) / 1000;
    // Example: 93784 s gives 1 day, 2 hours, 3 minutes and 4 seconds.
    return QStringLiteral("%1天%2小时%3分%4秒").arg(d / 86400).arg(d / 3600 % 24).arg(d / 60 % 60).arg(d % 60);
}

} // namespace TimeSyncTexts
