// Replays a scenario against the agent's core: the real scheduler, missed-plan watch, holiday
// calendar and plan table on a real SQLite file, with a simulated wall clock, boot clock and
// wall-clock alarms, so that weeks pass in seconds. Prints what the agent did as JSON lines;
// tests/sim/check.py compares them with an independent model.
//
// Usage: agent_sim SCENARIO.json [SHIPPED_HOLIDAYS_FILE]

#include "agent_core.h"
#include "alarm.h"
#include "clock.h"
#include "data_location.h"
#include "holiday_calendar.h"
#include "plan_actions.h"
#include "plan_record.h"
#include "plan_scheduler.h"
#include "plan_table.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "test_support.h"
#include "time_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Marks "no restart" or "no alarm"; because it is the largest qint64, it compares later than any
// event or end time.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();

// Both clocks of the simulated computer. The wall clock is read in the zone TZ names.
class SimClock final : public Clock
{
public:
    // The local view of this moment follows whatever zone setZone last put into TZ.
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(utcMs); }
    qint64 steadyMs() const override { return bootMs; }

    // Both clocks move together in advanceTo; only a "step" event moves utcMs alone, the way a
    // clock being set would.
    qint64 utcMs = 0;
    qint64 bootMs = 0;
};

class SimAlarm;

// Every alarm the agent holds, so that the simulation knows when it wants to wake.
struct SimAlarms
{
    // Raw pointers; each SimAlarm adds itself in its constructor and removes itself in its
    // destructor, so the list holds only live alarms.
    std::vector<SimAlarm*> alarms;
};

class SimAlarm final : public Alarm
{
public:
    SimAlarm(SimAlarms& all, const SimClock& clock) : m_all(all), m_clock(clock) { m_all.alarms.push_back(this); }
    ~SimAlarm() override { std::erase(m_all.alarms, this); }

    void start(qint64 delayMs) override
    {
        // The due time is kept on the wall clock, so a later step of that clock changes how far
        // away the alarm is; negative delays count as due now.
        m_dueUtcMs = m_clock.utcMs + std::max<qint64>(delayMs, 0);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    qint64 dueUtcMs() const { return m_dueUtcMs; }
    // Cleared before emitting, so a handler may start the alarm again and it will not ring twice.
    void ring()
    {
        m_active = false;
        emit timeout();
    }

private:
    SimAlarms& m_all;
    const SimClock& m_clock;
    qint64 m_dueUtcMs = 0;
    bool m_active = false;
};

// One compact JSON object per line, the form check.py reads.
void print(QJsonObject line)
{
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
}

// Local time without a zone offset, as read in the current TZ.
QString localText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

class Simulation;

// Records each row carried out; a kill planned after the K-th one takes effect there.
class SimActions final : public PlanActions
{
public:
    explicit SimActions(Simulation& sim) : m_sim(sim) {}
    void showReminder(const QString&, const QString&, const std::optional<QString>&,
                      const std::optional<QTime>&) override;
    void openFile(const QString&) override;
    void startShutdown(int, const QString&, const QString&) override;

private:
    Simulation& m_sim;
};

class Simulation
{
public:
    // Prepares the folders, zone, clocks, settings, holidays, table and initial rows; the agent
    // itself starts only in run.
    Simulation(const QJsonObject& scenario, const QString& shippedHolidays) : m_scenario(scenario), m_actions(*this)
    {
        m_program = m_dirs.filePath(QStringLiteral("program"));
        m_data = m_dirs.filePath(QStringLiteral("data"));
        QDir().mkpath(m_program);
        QDir().mkpath(m_data);
        if (!shippedHolidays.isEmpty())
            QFile::copy(shippedHolidays, QDir(m_program).filePath(HolidayCalendar::kShippedFileName));
        setZone(scenario[QStringLiteral("zone")].toString());
        // start is in epoch seconds; the boot clock begins at 0, so every printed "t" is seconds
        // since the simulated boot.
        m_clock.utcMs = qint64(scenario[QStringLiteral("start")].toDouble()) * 1000;
        m_clock.bootMs = 0;
        m_settings = std::make_unique<SettingsFile>(QDir(m_data).filePath(DataLocation::kSettingsFileName), m_program);
        // use_holidays defaults to true when the scenario leaves it out.
        writeWorkdays(scenario[QStringLiteral("workdays")].toArray(), scenario[QStringLiteral("use_holidays")].toBool(true));
        writeHolidays(scenario[QStringLiteral("holidays")]);
        m_settings->writeText(SettingKeys::kWakeFromSleep,
                              scenario[QStringLiteral("wake_from_sleep")].toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        // The table must exist before rows are inserted; each row keeps the ID the scenario gives
        // it.
        createPlanTableFile(tablePath());
        for (const QJsonValue row : scenario[QStringLiteral("rows")].toArray())
            writeRow(row.toObject(), Write::Insert);
    }

    // Merges three timelines: the next scenario event, the next active alarm and a pending
    // restart. On a tie, an alarm rings before both others, and a restart comes before an event.
    // Example: an alarm and an event both at 1000 ms, so the alarm rings, settles, and the event
    // follows.
    int run()
    {
        const qint64 endMs = qint64(m_scenario[QStringLiteral("duration")].toDouble() * 1000);
        const QJsonArray events = m_scenario[QStringLiteral("events")].toArray();
        qsizetype next = 0;
        const std::clock_t cpuStart = std::clock();
        // The first start is at 500 ms of boot time, so events with t below 0.5 are applied before
        // any agent exists.
        m_restartAtMs = 500;
        while (true) {
            // Events are applied in array order, so they must be listed by rising t; a smaller t
            // would move both clocks backward.
            const qint64 eventMs = next < events.size() ? qint64(events[next][QStringLiteral("t")].toDouble() * 1000) : endMs;
            SimAlarm* alarm = nullptr;
            const qint64 alarmMs = nextAlarm(&alarm);
            // An alarm due at or after the end never rings.
            if (alarm && alarmMs <= eventMs && alarmMs <= m_restartAtMs && alarmMs < endMs) {
                advanceTo(alarmMs);
                alarm->ring();
                settle();
                continue;
            }
            if (m_restartAtMs <= eventMs && m_restartAtMs < endMs) {
                advanceTo(m_restartAtMs);
                // Cleared before the start so the loop does not start the agent twice.
                m_restartAtMs = kNever;
                startAgent();
                continue;
            }
            if (eventMs >= endMs)
                break;
            advanceTo(eventMs);
            // A kill waiting for rings that did not come happens now.
            if (std::exchange(m_killAfterRings, std::nullopt) && m_core)
                kill(m_killDownMs);
            apply(events[next++].toObject());
            settle();
        }
        advanceTo(endMs);
        if (m_core)
            m_core->end();
        m_core.reset();
        // cpu is the processor time the whole run took, in seconds.
        print({{"ev", "end"}, {"t", seconds()}, {"cpu", double(std::clock() - cpuStart) / CLOCKS_PER_SEC}});
        return 0;
    }

    // An action of the agent: the row named by the scheduler just before is carried out.
    void carriedOut()
    {
        // Once a kill is recorded, later actions in the same settle are neither printed nor
        // counted.
        if (m_killed)
            return;
        // The line was filled in by takingUp and is printed only when an action follows, stamped
        // with the time it was carried out.
        if (m_pendingRing) {
            QJsonObject line = *std::exchange(m_pendingRing, std::nullopt);
            line[QStringLiteral("at")] = localText(m_clock.now());
            line[QStringLiteral("t")] = seconds();
            print(line);
        }
        // When the count reaches zero, the data folder is captured now; settle then destroys the
        // core and restores this copy, so anything the core writes after this action is lost, as a
        // kill would lose it.
        if (m_killAfterRings && --m_ringsLeft == 0) {
            m_killAfterRings.reset();
            // What is on disk now is what a kill right here leaves.
            m_snapshot = snapshotData();
            m_killed = true;
        }
    }

private:
    enum class Write { Insert, Replace };

    QString tablePath() const { return QDir(m_data).filePath(DataLocation::kTableFileName); }
    double seconds() const { return double(m_clock.bootMs) / 1000.0; }

    void setZone(const QString& zone)
    {
        // tzset makes the C library read TZ again, so local conversions follow the new zone.
        qputenv("TZ", zone.toUtf8());
        tzset();
    }

    void advanceTo(qint64 bootMs)
    {
        // The same step moves both clocks; this never sets the wall clock apart from the boot
        // clock.
        const qint64 step = bootMs - m_clock.bootMs;
        m_clock.bootMs += step;
        m_clock.utcMs += step;
    }

    // Maps each active alarm's wall-clock due time onto the boot clock by its distance from the
    // current wall time, and overdue alarms map to now. Example: with utcMs 10000, due at 12500
    // and bootMs 3000, the alarm comes at 5500. Without a core it returns kNever, so no alarm
    // rings while the agent is down.
    qint64 nextAlarm(SimAlarm** which) const
    {
        qint64 best = kNever;
        *which = nullptr;
        if (!m_core)
            return best;
        for (SimAlarm* alarm : m_alarms.alarms) {
            if (!alarm->isActive())
                continue;
            const qint64 at = m_clock.bootMs + std::max<qint64>(alarm->dueUtcMs() - m_clock.utcMs, 0);
            if (at < best) {
                best = at;
                *which = alarm;
            }
        }
        return best;
    }

    // Runs what the agent's event loop would run now, and a kill that happened meanwhile.
    void settle()
    {
        // Several passes let events posted while earlier ones were being handled run too.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
        // The core is destroyed first, then the folder is reset to the snapshot taken at the
        // moment of the kill.
        if (m_killed) {
            m_killed = false;
            m_core.reset();
            restoreData(m_snapshot);
            print({{"ev", "down"}, {"t", seconds()}});
            // The restart comes the requested downtime after the kill, on the boot clock.
            m_restartAtMs = m_clock.bootMs + m_killDownMs;
        }
    }

    void startAgent()
    {
        // Each alarm the core makes registers in the shared list and reads the simulated clock.
        m_core = std::make_unique<AgentCore>(m_program, m_data, *m_settings, m_clock,
                                             [this] { return std::make_unique<SimAlarm>(m_alarms, m_clock); });
        auto waker = std::make_unique<RecordingWaker>();
        // Kept so that a suspend can read the wake moment the core set; the core owns the waker.
        m_waker = waker.get();
        m_core->setSleepWaker(std::move(waker));
        QObject::connect(m_core.get(), &AgentCore::problem, [this](const QString& message) {
            print({{"ev", "error"}, {"message", message}, {"t", seconds()}});
        });
        QObject::connect(m_core.get(), &AgentCore::missed, [this](const QList<MissedPlan>& plans) {
            for (const MissedPlan& plan : plans)
                print({{"ev", "missed"}, {"id", plan.row.id}, {"times", plan.times},
                       {"last", localText(plan.last)}, {"t", seconds()}});
        });
        print({{"ev", "start"}, {"t", seconds()}});
        // A table that does not open is reported and the agent stays down until a quit event sets
        // a restart time.
        try {
            m_core->start(m_actions);
        } catch (const PlanTableError& error) {
            print({{"ev", "error"}, {"message", error.message()}, {"t", seconds()}});
            m_core.reset();
            return;
        }
        // Only notes the row and its due moment; carriedOut prints it when the matching action
        // follows.
        QObject::connect(m_core->scheduler(), &PlanScheduler::takingUp, [this](const PlanRecord& row, const QDateTime& due) {
            m_pendingRing = QJsonObject{{"ev", "ring"}, {"id", row.id}, {"kind", row.kind}, {"due", localText(due)}};
        });
        settle();
    }

    // No end() call, unlike quit: the core is simply destroyed, as a killed process would be.
    void kill(qint64 downMs)
    {
        m_core.reset();
        print({{"ev", "down"}, {"t", seconds()}});
        m_restartAtMs = m_clock.bootMs + downMs;
    }

    void notice(Notice notice)
    {
        if (m_core)
            m_core->handleNotice(notice);
    }

    // Turns a kind's text into the notice that announces a new row of that kind; an unknown kind
    // gives no notice.
    static std::optional<Notice> kindNotice(const QString& kind)
    {
        const std::optional<PlanKind> planKind = planKindFromText(kind);
        if (!planKind)
            return std::nullopt;
        switch (*planKind) {
        case PlanKind::Reminder: return Notice::NewReminder;
        case PlanKind::Launch: return Notice::NewLaunch;
        case PlanKind::Shutdown: return Notice::NewShutdown;
        case PlanKind::Countdown: return Notice::NewCountdown;
        }
        return std::nullopt;
    }

    // The notice that follows a write to the table, then what the file's watch reports.
    void afterTableWrite(const QString& how, const QString& kind)
    {
        // "kind" sends the row's own notice, "double" sends it twice, "wrong" sends another kind's
        // notice and "refresh" sends Refresh; any other value sends nothing. The file-change
        // report always follows.
        const std::optional<Notice> own = kindNotice(kind);
        if (how == QLatin1String("kind") && own) {
            notice(*own);
        } else if (how == QLatin1String("double") && own) {
            notice(*own);
            notice(*own);
        } else if (how == QLatin1String("wrong")) {
            notice(own == Notice::NewReminder ? Notice::NewLaunch : Notice::NewReminder);
        } else if (how == QLatin1String("refresh")) {
            notice(Notice::Refresh);
        }
        if (m_core)
            m_core->tableFileChanged();
    }

    void apply(const QJsonObject& event)
    {
        const QString op = event[QStringLiteral("op")].toString();
        const QString how = event[QStringLiteral("notice")].toString();
        if (op == QLatin1String("add") || op == QLatin1String("edit")) {
            const QJsonObject row = event[QStringLiteral("row")].toObject();
            writeRow(row, op == QLatin1String("add") ? Write::Insert : Write::Replace);
            afterTableWrite(how, row[QStringLiteral("kind")].toString());
        } else if (op == QLatin1String("delete")) {
            // The kind is read before the row is deleted; a "kind" notice for a delete is sent as
            // Refresh.
            QString kind;
            withWriter([&](QSqlDatabase& db) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("SELECT \"类型\" FROM myproject WHERE ID = ?"));
                query.addBindValue(event[QStringLiteral("id")].toInteger());
                if (query.exec() && query.next())
                    kind = query.value(0).toString();
                query.prepare(QStringLiteral("DELETE FROM myproject WHERE ID = ?"));
                query.addBindValue(event[QStringLiteral("id")].toInteger());
                query.exec();
            });
            afterTableWrite(how == QLatin1String("kind") ? QStringLiteral("refresh") : how, kind);
        } else if (op == QLatin1String("notice")) {
            // Notice names the scenario may use; an unknown name is ignored.
            static const std::map<QString, Notice> names{
                {QStringLiteral("NewReminder"), Notice::NewReminder}, {QStringLiteral("NewLaunch"), Notice::NewLaunch},
                {QStringLiteral("NewShutdown"), Notice::NewShutdown}, {QStringLiteral("NewCountdown"), Notice::NewCountdown},
                {QStringLiteral("Refresh"), Notice::Refresh},         {QStringLiteral("Settings"), Notice::Settings}};
            if (const auto found = names.find(event[QStringLiteral("name")].toString()); found != names.end())
                notice(found->second);
        } else if (op == QLatin1String("step")) {
            // Only the wall clock jumps; the boot clock does not move.
            m_clock.utcMs += qint64(event[QStringLiteral("seconds")].toDouble() * 1000);
            // The kernel cancels every wall-clock timer when the clock is set.
            const std::vector<SimAlarm*> alarms = m_alarms.alarms;
            for (SimAlarm* alarm : alarms) {
                if (alarm->isActive())
                    alarm->ring();
            }
        } else if (op == QLatin1String("zone")) {
            setZone(event[QStringLiteral("zone")].toString());
            if (m_core)
                m_core->timeZoneChanged();
        } else if (op == QLatin1String("holidays")) {
            // A text that is not a string removes the user holiday file; the file-change report
            // follows whether or not a notice was sent.
            writeHolidays(event[QStringLiteral("text")]);
            if (event[QStringLiteral("notice")].toBool())
                notice(Notice::Settings);
            if (m_core)
                m_core->holidayFilesChanged();
        } else if (op == QLatin1String("workdays")) {
            writeWorkdays(event[QStringLiteral("days")].toArray(), event[QStringLiteral("use_holidays")].toBool(true));
            if (event[QStringLiteral("notice")].toBool())
                notice(Notice::Settings);
            if (m_core)
                m_core->settingsFileChanged();
        } else if (op == QLatin1String("suspend")) {
            // Whether the agent is told before sleeping; only then does it hear aboutToSleep and,
            // after waking, resumed.
            const bool told = event[QStringLiteral("prepare")].toBool();
            if (m_core && told)
                m_core->aboutToSleep();
            qint64 sleepMs = qint64(event[QStringLiteral("seconds")].toDouble() * 1000);
            // Woken early for a plan at the second the core set.
            bool woken = false;
            if (m_core && m_waker->moment) {
                // The wake moment is in epoch seconds. Example: utcMs 1000000 and a moment of 1600
                // give 600000 ms, so a 3600 s sleep ends after 600 s.
                const qint64 wakeInMs = *m_waker->moment * 1000 - m_clock.utcMs;
                woken = wakeInMs > 0 && wakeInMs < sleepMs;
                if (woken)
                    sleepMs = wakeInMs;
            }
            advanceTo(m_clock.bootMs + sleepMs);
            if (woken)
                print({{"ev", "woke"}, {"t", seconds()}});
            // The overdue alarm rings as the computer wakes; logind's word comes after it.
            SimAlarm* alarm = nullptr;
            // Every overdue alarm rings in turn, with a settle after each; a kill during this
            // leaves before resumed is sent.
            while (nextAlarm(&alarm) <= m_clock.bootMs && alarm) {
                alarm->ring();
                settle();
                if (!m_core)
                    return;
            }
            if (m_core && told)
                m_core->resumed();
        } else if (op == QLatin1String("kill")) {
            const qint64 downMs = qint64(event[QStringLiteral("seconds")].toDouble() * 1000);
            const int rings = event[QStringLiteral("after_rings")].toInt();
            // With after_rings above zero, the kill waits for that many actions; otherwise it
            // happens now. Without a running agent the event does nothing.
            if (rings > 0 && m_core) {
                m_killAfterRings = rings;
                m_ringsLeft = rings;
                m_killDownMs = downMs;
            } else if (m_core) {
                kill(downMs);
            }
        } else if (op == QLatin1String("quit")) {
            if (m_core) {
                m_core->end();
                m_core.reset();
                print({{"ev", "down"}, {"t", seconds()}});
            }
            // The restart time is set even when no agent was running.
            m_restartAtMs = m_clock.bootMs + qint64(event[QStringLiteral("seconds")].toDouble() * 1000);
        }
    }

    // Runs one piece of work on a named connection that is added and removed for each call.
    template <typename Work>
    void withWriter(Work work)
    {
        // Another program's connection, opened for each write as the configuration program does.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sim-writer"));
            db.setDatabaseName(tablePath());
            if (!db.open())
                qFatal("cannot open the table: %s", qPrintable(db.lastError().text()));
            work(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sim-writer"));
    }

    void writeRow(const QJsonObject& row, Write write)
    {
        withWriter([&](QSqlDatabase& db) {
            QSqlQuery query(db);
            // Both statements take the seven texts first and the ID last: for INSERT the ID fills
            // the ID column, for UPDATE it picks the row.
            query.prepare(write == Write::Insert
                              ? QStringLiteral("INSERT INTO myproject (\"类型\", \"星期\", \"日期\", \"时间\", \"路径\", "
                                               "\"内容\", \"备注\", ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                              : QStringLiteral("UPDATE myproject SET \"类型\" = ?, \"星期\" = ?, \"日期\" = ?, "
                                               "\"时间\" = ?, \"路径\" = ?, \"内容\" = ?, \"备注\" = ? WHERE ID = ?"));
            for (const char* field : {"kind", "weekday", "date", "time", "path", "content", "period"})
                query.addBindValue(row[QLatin1String(field)].toString());
            query.addBindValue(row[QStringLiteral("id")].toInteger());
            if (!query.exec())
                qFatal("cannot write a row: %s", qPrintable(query.lastError().text()));
        });
    }

    void writeWorkdays(const QJsonArray& days, bool useHolidays)
    {
        // Index 0 is Monday and 6 is Sunday; a shorter array leaves the later days as they were,
        // and extra entries are ignored.
        static const char* names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
        for (int day = 0; day < 7 && day < days.size(); ++day)
            m_settings->writeText(QStringLiteral("Workday"), QString::fromUtf8(names[day]),
                                  days[day].toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        m_settings->writeText(SettingKeys::kFollowHolidays, useHolidays ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void writeHolidays(const QJsonValue& text)
    {
        const QString path = QDir(m_data).filePath(HolidayCalendar::kUserFileName);
        if (!text.isString()) {
            QFile::remove(path);
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the holiday file");
        file.write(text.toString().toUtf8());
    }

    // Only files directly in the data folder are copied, stored by name.
    std::map<QString, QByteArray> snapshotData() const
    {
        std::map<QString, QByteArray> files;
        for (const QFileInfo& info : QDir(m_data).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                files[info.fileName()] = file.readAll();
        }
        return files;
    }

    // Files made after the snapshot are removed, and every file in it is written back.
    void restoreData(const std::map<QString, QByteArray>& files)
    {
        for (const QFileInfo& info : QDir(m_data).entryInfoList(QDir::Files))
            QFile::remove(info.filePath());
        for (const auto& [name, bytes] : files) {
            QFile file(QDir(m_data).filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    }

    QJsonObject m_scenario;
    QTemporaryDir m_dirs;
    QString m_program;
    QString m_data;
    SimClock m_clock;
    SimAlarms m_alarms;
    SimActions m_actions;
    std::unique_ptr<SettingsFile> m_settings;
    // Declared after the settings, clock and alarm list it is given, so it is destroyed before
    // them.
    std::unique_ptr<AgentCore> m_core;
    // The core's; valid while it runs.
    RecordingWaker* m_waker = nullptr;
    std::optional<QJsonObject> m_pendingRing;
    // Boot-clock milliseconds of the next agent start.
    qint64 m_restartAtMs = kNever;
    // Set only while a kill waits for rings; m_ringsLeft counts them down.
    std::optional<int> m_killAfterRings;
    int m_ringsLeft = 0;
    qint64 m_killDownMs = 0;
    // Set by carriedOut and acted on by settle.
    bool m_killed = false;
    std::map<QString, QByteArray> m_snapshot;
};

// Every action only reports to the simulation; its arguments are ignored.
void SimActions::showReminder(const QString&, const QString&, const std::optional<QString>&, const std::optional<QTime>&)
{
    m_sim.carriedOut();
}

void SimActions::openFile(const QString&)
{
    m_sim.carriedOut();
}

void SimActions::startShutdown(int, const QString&, const QString&)
{
    m_sim.carriedOut();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Every usage, read or parse problem exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: agent_sim SCENARIO.json [SHIPPED_HOLIDAYS_FILE]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    QJsonParseError error;
    const QJsonDocument scenario = QJsonDocument::fromJson(file.readAll(), &error);
    if (!scenario.isObject()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(error.errorString()));
        return 2;
    }
    // Optional; when given, it is copied into the program folder under the shipped file name.
    const QString shipped = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    Simulation simulation(scenario.object(), shipped);
    return simulation.run();
}
