/*
 * Announces the time on quarter-hour boundaries by speaking clips, by a tray balloon, or both, as
 * the mode says. A WallClockAlarm sleeps until the next boundary the period announces. In a
 * speaking mode it first wakes kSoundLeadSeconds earlier to send voiceAhead(), so the voice can be
 * got ready, and then sleeps on to the boundary itself. wake() plans the next sleep and then runs
 * tick(), which checks that the second is due and not yet announced.
 */
#include "time_announcer.h"

#include "balloon.h"
#include "clock.h"
#include "uptime.h"

#include <array>
#include <utility>

TimeAnnouncer::TimeAnnouncer(const Clock& clock, ClipSpeaker& speaker, Balloon& balloon,
                             std::function<bool()> trayIconVisible, QObject* parent)
    : QObject(parent), m_clock(clock), m_speaker(speaker), m_balloon(balloon),
      m_trayIconVisible(std::move(trayIconVisible)), m_uptime(&uptimeSeconds)
{
    m_alarm.setObjectName(QStringLiteral("integralTimer"));
    connect(&m_alarm, &WallClockAlarm::timeout, this, &TimeAnnouncer::wake);
}

void TimeAnnouncer::wake()
{
    // The next sleep is planned before the tick, so the alarm keeps running whatever the tick
    // does.
    scheduleNextTick();
    tick();
}

bool TimeAnnouncer::speaks() const
{
    return m_mode == QLatin1String("1") || m_mode == QLatin1String("2");
}

bool TimeAnnouncer::canAnnounce() const
{
    // Modes 1 and 2 speak, and modes 1 and 3 show the balloon; a period outside 1 to 3 announces
    // nothing.
    return (speaks() || m_mode == QLatin1String("3")) && m_period >= 1 && m_period <= 3;
}

bool TimeAnnouncer::applySettings(const QString& mode, int period)
{
    m_mode = mode;
    m_period = period;
    // Planned afresh: whether the voice is got ready ahead depends on the mode.
    if (m_mode == kModeOff) {
        stop();
    } else {
        m_running = true;
        scheduleNextTick();
    }
    return isActive();
}

void TimeAnnouncer::setMode(const QString& mode)
{
    m_mode = mode;
    if (isActive())
        scheduleNextTick();
}

void TimeAnnouncer::setPeriod(int period)
{
    m_period = period;
    if (isActive())
        scheduleNextTick();
}

void TimeAnnouncer::start()
{
    if (isActive())
        return;
    m_running = true;
    scheduleNextTick();
}

void TimeAnnouncer::replan()
{
    if (isActive())
        scheduleNextTick();
}

void TimeAnnouncer::stop()
{
    m_running = false;
    m_wakingAhead = false;
    m_alarm.stop();
}

// Nothing is due between two quarter hours: sleep until the next one the period announces, an
// hour at the most, just after its boundary. With nothing to announce, not at all.
void TimeAnnouncer::scheduleNextTick()
{
    if (!canAnnounce()) {
        m_wakingAhead = false;
        m_alarm.stop();
        return;
    }
    constexpr int kQuarterSeconds = 15 * 60;
    const QDateTime now = m_clock.now();
    const QTime time = now.time();
    // Example, period 1 at 10:07:20: the quarter starts at 10:00, so next is 10:15; the loop moves
    // it past 10:30 and 10:45 to 11:00, and its three steps at most keep the sleep within an hour.
    QDateTime next(now.date(), QTime(time.hour(), time.minute() / 15 * 15));
    next = next.addSecs(kQuarterSeconds);
    for (int i = 0; i < 3 && !isDue(next.time(), m_period); ++i)
        next = next.addSecs(kQuarterSeconds);
    const QDateTime ahead = next.addSecs(-kSoundLeadSeconds);
    // The early wake-up is taken once. Woken at or after the lead time, the flag left by the last
    // plan sends voiceAhead(), and the sleep goes on to the boundary, which still lies ahead as
    // next.
    if (speaks() && now < ahead) {
        m_wakingAhead = true;
        next = ahead;
    } else if (std::exchange(m_wakingAhead, false)) {
        emit voiceAhead();
    }
    m_nextWake = next.addMSecs(kAfterBoundaryMs);
    m_alarm.start(now.msecsTo(m_nextWake));
}

void TimeAnnouncer::tick()
{
    const QDateTime now = m_clock.now();
    const QTime time = now.time();
    if (!isDue(time, m_period))
        return;
    // Milliseconds are dropped, so all ticks within one second compare equal.
    const QDateTime second = now.addMSecs(-time.msec());
    // A tick early within the same second, or the clock set back a moment, must not say it twice.
    if (second == m_lastAnnounced)
        return;
    const bool speak = speaks();
    const bool balloon = m_mode == QLatin1String("1") || m_mode == QLatin1String("3");
    if (!speak && !balloon)
        return;
    m_lastAnnounced = second;
    if (speak)
        m_speaker.speak(clipsFor(time));
    if (balloon && m_trayIconVisible())
        m_balloon.show(kBalloonTitle, balloonText(time, m_period, m_uptime()));
}

void TimeAnnouncer::speakTime()
{
    m_speaker.speak(clipsFor(m_clock.now().time()));
}

bool TimeAnnouncer::isDue(QTime time, int period)
{
    const int minute = time.minute();
    const int second = time.second();
    switch (period) {
    case 1:
        return minute == 0 && second == 0;
    case 2:
        return second == 0 && (minute == 0 || minute == 30);
    case 3:
        // 900 seconds is a quarter hour: 0, 15, 30 and 45 minutes past, at second zero.
        return (minute * 60 + second) % 900 == 0;
    default:
        return false;
    }
}

QStringList TimeAnnouncer::clipsFor(QTime time)
{
    const int hour = time.hour();
    const int minute = time.minute();
    QStringList clips;
    // Hours 0 to 6 and 10 to 12 take one prefix clip, 7 to 9 another, and 13 to 19 and 20 to 23
    // one each.
    if (hour <= 6 || (hour >= 10 && hour <= 12))
        clips << QStringLiteral("amwav");
    else if (hour <= 9)
        clips << QStringLiteral("am0wav");
    else if (hour <= 19)
        clips << QStringLiteral("pmwav");
    else
        clips << QStringLiteral("emwav");

    // Noon stays 12 while midnight gives 0. Example: 14:35 yields pmwav, t2wav, POINTwav, 30wav,
    // 5wav, minwav.
    const int spokenHour = hour == 12 ? 12 : hour % 12;
    // Two o'clock is 两点, not 二点.
    clips << (spokenHour == 2 ? QStringLiteral("t2wav") : QStringLiteral("%1wav").arg(spokenHour));
    clips << QStringLiteral("POINTwav");

    if (minute == 0)
        return clips;
    // The tens clip comes first even below ten: minute 5 gives 0wav, then 5wav.
    clips << QStringLiteral("%1wav").arg(minute / 10 * 10);
    // A whole ten is said once: 十分, not 十零分.
    if (minute % 10 != 0)
        clips << QStringLiteral("%1wav").arg(minute % 10);
    clips << QStringLiteral("minwav");
    return clips;
}

QString TimeAnnouncer::hourWord(int hour)
{
    static const std::array<QString, 24> kWords = {
        QStringLiteral("凌晨0点"),  QStringLiteral("凌晨1点"),  QStringLiteral("凌晨2点"),
        QStringLiteral("凌晨3点"),  QStringLiteral("凌晨4点"),  QStringLiteral("凌晨5点"),
        QStringLiteral("上午6点"),  QStringLiteral("上午7点"),  QStringLiteral("上午8点"),
        QStringLiteral("上午9点"),  QStringLiteral("上午10点"), QStringLiteral("上午11点"),
        QStringLiteral("中午12点"), QStringLiteral("下午1点"),  QStringLiteral("下午2点"),
        QStringLiteral("下午3点"),  QStringLiteral("下午4点"),  QStringLiteral("下午5点"),
        QStringLiteral("晚上6点"),  QStringLiteral("晚上7点"),  QStringLiteral("晚上8点"),
        QStringLiteral("晚上9点"),  QStringLiteral("晚上10点"), QStringLiteral("晚上11点"),
    };
    // An hour outside 0 to 23 gives an empty word.
    return hour >= 0 && hour < 24 ? kWords[std::size_t(hour)] : QString();
}

QString TimeAnnouncer::uptimeText(qint64 seconds)
{
    // Example: 3725 seconds give 1 hour and 2 minutes.
    return QStringLiteral("您的电脑已经运行了%1小时%2分钟")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60);
}

QString TimeAnnouncer::balloonText(QTime time, int period, qint64 uptimeSeconds)
{
    // Period 1 names the whole hour; the other periods give the minute.
    const QString when =
        period == 1 ? QStringLiteral("整") : QStringLiteral("%1分").arg(time.minute());
    return QStringLiteral("现在是北京时间") + hourWord(time.hour()) + when + u'\n' +
           uptimeText(uptimeSeconds);
}
