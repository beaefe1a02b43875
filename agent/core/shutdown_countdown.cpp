/*
 * Checks the text of a shutdown delay, and counts the delay down once a second on a QTimer,
 * sending expired() once the count has reached zero.
 */
#include "shutdown_countdown.h"

#include <QRegularExpression>

std::optional<int> parseShutdownDelay(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only digits pass: a sign, spaces or an empty text fail here, and too many digits fail in
    // toInt.
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int seconds = text.toInt(&ok, 10);
    return ok ? std::optional<int>(seconds) : std::nullopt;
}

QString invalidShutdownDelayText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

ShutdownCountdown::ShutdownCountdown(QObject* parent) : QObject(parent)
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &ShutdownCountdown::tick);
}

void ShutdownCountdown::start(int seconds)
{
    m_remaining = seconds;
    if (!m_ticker.isActive())
        m_ticker.start();
}

void ShutdownCountdown::cancel()
{
    // The count stays as it is; the next due row sets it again.
    m_ticker.stop();
}

void ShutdownCountdown::tick()
{
    // Example: start(2) decrements on the first two ticks and expires on the third; start(0)
    // expires on the first.
    if (m_remaining != 0) {
        --m_remaining;
        return;
    }
    m_ticker.stop();
    emit expired();
}
