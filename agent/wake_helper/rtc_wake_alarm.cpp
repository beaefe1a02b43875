/*
 * Writes the RTC's wake alarm through sysfs with plain POSIX calls, clearing any alarm before
 * setting a new one, and turns each failure into its errno text.
 */
#include "rtc_wake_alarm.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Only the first clock, rtc0, under the given folder is ever written.
RtcWakeAlarm::RtcWakeAlarm(const QString& rtcFolder)
    : m_path(rtcFolder + QStringLiteral("/rtc0/wakealarm"))
{
}

bool RtcWakeAlarm::inRange(quint64 unixTime, qint64 now)
{
    // A negative now cannot be compared as unsigned, so it is refused outright.
    if (now < 0)
        return false;
    const auto from = quint64(now);
    // The strict > test comes first so the unsigned subtraction cannot wrap: with now at 1000,
    // both 999 and 1000 are refused and 1001 is taken.
    return unixTime > from && unixTime - from <= quint64(kMaxAheadSeconds);
}

QString RtcWakeAlarm::set(quint64 unixTime) const
{
    // When clearing fails, the new time is not written, since the kernel refuses it while an alarm
    // is set.
    const QString failure = clear();
    if (!failure.isEmpty())
        return failure;
    return write(QByteArray::number(unixTime) + '\n');
}

QString RtcWakeAlarm::clear() const
{
    return write(QByteArrayLiteral("0\n"));
}

QString RtcWakeAlarm::write(const QByteArray& text) const
{
    // Non-blocking: whatever sits at the path (a FIFO nobody reads), the service is never stuck
    // on it. sysfs takes the whole text in one write or refuses it.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    ssize_t written;
    do
        written = ::write(fd, text.constData(), size_t(text.size()));
    while (written < 0 && errno == EINTR);
    // errno is saved before close(), which may overwrite it.
    const int writeError = errno;
    const int closed = ::close(fd);
    const int closeError = errno;
    if (written < 0)
        return qt_error_string(writeError);
    if (written != text.size())
        return QStringLiteral("只写入了 %1 字节，共 %2 字节").arg(written).arg(text.size());
    // A close interrupted by a signal does not count as a failure once the whole text has gone in.
    if (closed != 0 && closeError != EINTR)
        return qt_error_string(closeError);
    return {};
}
