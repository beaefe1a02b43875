#pragma once

#include "clock.h"
#include "sound_player.h"
#include "plan_actions.h"
#include "plan_record.h"
#include "sleep_waker.h"

#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <QString>

#include <functional>
#include <optional>

// A clock that stands still until a test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    qint64 steadyMs() const override { return m_steadyMs; }
    // Sets the wall clock as a user or a time sync would: the steady count stays.
    void set(const QDateTime& moment) { m_now = moment; }
    void advanceSeconds(qint64 seconds) { advanceMs(seconds * 1000); }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_steadyMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_steadyMs = 5'000'000; // any origin: nothing may rely on it
};

// The computer's wake-up as it was set, without setting the computer's: a Unix second, or none.
class RecordingWaker final : public SleepWaker
{
public:
    explicit RecordingWaker(std::optional<qint64> reach = std::nullopt) : m_reach(reach) {}
    std::optional<qint64> reachSeconds() const override { return m_reach; }
    void wakeAt(qint64 unixSeconds) override
    {
        moment = unixSeconds;
        ++requests;
    }
    void clear() override
    {
        moment.reset();
        ++requests;
    }

    std::optional<qint64> moment;
    // Set or cleared, that many times.
    int requests = 0;

private:
    std::optional<qint64> m_reach;
};

// Records what the scheduler asked for; an optional hook runs inside each action, as a
// dialog's event loop would.
class RecordingActions final : public PlanActions
{
public:
    struct Call
    {
        QString action;
        QString first;
        QString second;
        std::optional<QString> caption;
        std::optional<QTime> lateFrom;
        bool operator==(const Call&) const = default;
    };

    void showReminder(const QString& musicPath, const QString& text,
                      const std::optional<QString>& caption,
                      const std::optional<QTime>& lateFrom) override
    {
        record({QStringLiteral("reminder"), musicPath, text, caption, lateFrom});
    }
    void openFile(const QString& path) override { record({QStringLiteral("open"), path, {}, {}, {}}); }
    void startShutdown(int delaySeconds, const QString& delayText, const QString& period) override
    {
        record({QStringLiteral("shutdown"), delayText, period, {}, {}});
        delays << delaySeconds;
    }

    QList<Call> calls;
    QList<int> delays;
    std::function<void(const Call&)> during;

private:
    void record(const Call& call)
    {
        calls << call;
        if (during)
            during(call);
    }
};

// Music that plays until a test ends it; files in `unplayable` cannot be opened.
class FakeSoundPlayer final : public SoundPlayer
{
public:
    bool open(const QString& path) override
    {
        opened << path;
        playing = false;
        current = unplayable.contains(path) ? QString() : path;
        return !current.isEmpty();
    }
    void play() override
    {
        if (current.isEmpty())
            return;
        played << current;
        playing = true;
    }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    void pause() override
    {
        ++pauses;
        playing = false;
    }
    bool isPlaying() const override { return playing; }
    std::array<float, 512> spectrum() const override { return magnitudes; }

    QStringList unplayable;
    QStringList opened;
    QStringList played;
    QString current;
    bool playing = false;
    int stops = 0;
    int pauses = 0;
    std::array<float, 512> magnitudes{};
};

// A row of any kind and period with random texts (now and then a time text no clock writes, a
// weekday of 无, a 31号), and a random moment of 2026 to ask about it; one-off rows are dated
// from five days before that moment to ONEOFFDAYSAHEAD days after it.
struct RandomPlan
{
    PlanRecord row;
    QDateTime moment;
};
RandomPlan randomPlan(QRandomGenerator& random, int oneOffDaysAhead);

// The first moment after AFTER, at most DAYS days on, at which the firing rule (isDue) finds the
// row due, looked for at the row's time on each day: what a next-moment function must give.
std::optional<QDateTime> firstDueByFiring(const PlanRecord& row, const QDateTime& after,
                                          const std::function<bool(QDate)>& isWorkday, int days);

// A file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// Creates an empty plan table at path from the schema the build uses for data.tdb.
void createPlanTableFile(const QString& path);

PlanRecord makeRecord(const QString& kind, const QString& period, const QString& time,
                      const QString& date = QStringLiteral("无"),
                      const QString& weekday = QStringLiteral("无"),
                      const QString& path = QStringLiteral("/music/a.mp3"),
                      const QString& content = QStringLiteral("该起床了"));
