/*
 * Runs the child program that plays the agent's sounds: commands go to its standard input as
 * framed messages, and reports come back on its standard output. send() starts the process on
 * demand and records, for each channel, the last serial and whether that command starts a sound.
 * An end report carrying that serial clears the channel's busy flag. When no channel is busy, a
 * single-shot linger timer closes the process's input so it exits; onEnded() then resets the state
 * and later signals lost(). request() blocks on the pipe until the matching reply arrives or the
 * timeout passes.
 */
#include "sound_process.h"

#include <QElapsedTimer>

namespace {

bool endsSound(const QByteArray& report)
{
    return report == SoundCommands::kStopped || report == SoundCommands::kFinished ||
           report == SoundCommands::kClipsFinished;
}

bool startsSound(const QByteArray& command)
{
    return command == SoundCommands::kPlay || command == SoundCommands::kClips;
}

} // namespace

SoundProcess::SoundProcess(QString program, int lingerMs, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_lingerMs(lingerMs)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_linger.setSingleShot(true);
    connect(&m_linger, &QTimer::timeout, this, &SoundProcess::endIfIdle);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SoundProcess::readReports);
    connect(&m_process, &QProcess::finished, this, &SoundProcess::onEnded);
}

SoundProcess::~SoundProcess()
{
    // Disconnected first, so that signals emitted while waiting below reach no slot of this object
    // during its destruction.
    m_process.disconnect(this);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input is its signal to stop its sounds and leave.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kReplyTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SoundProcess::isRunning() const
{
    return m_process.state() == QProcess::Running && !m_ending;
}

bool SoundProcess::ensureStarted()
{
    if (m_ending) {
        // Told to leave a moment ago: let it go, then start afresh.
        if (!m_process.waitForFinished(kReplyTimeoutMs))
            m_process.kill();
        m_process.waitForFinished();
    }
    if (m_process.state() == QProcess::Running)
        return true;
    // A new process starts with an empty reader and no channel state, so bytes or serials left
    // from an earlier run are not read as its reports.
    m_reader = {};
    m_busy.clear();
    m_lastSerial.clear();
    m_process.start(m_program, {}, QIODevice::ReadWrite);
    if (m_process.waitForStarted(kReplyTimeoutMs))
        return true;
    qWarning("cannot start the sound process %s: %s", qPrintable(m_program),
             qPrintable(m_process.errorString()));
    return false;
}

void SoundProcess::prepare()
{
    if (ensureStarted())
        lingerOrHold();
}

bool SoundProcess::send(const SoundMessage& command)
{
    if (!ensureStarted())
        return false;
    // Recorded before writing, so that only an end report with this serial can clear the channel's
    // busy flag.
    m_lastSerial[command.channel] = command.serial;
    m_busy[command.channel] = startsSound(command.command);
    m_process.write(encodeSoundMessage(command));
    // QProcess writes from its event loop; the sound must not wait for the caller to return.
    m_process.waitForBytesWritten(kReplyTimeoutMs);
    lingerOrHold();
    return true;
}

std::optional<SoundMessage> SoundProcess::request(const SoundMessage& command, const QByteArray& reply)
{
    if (!send(command))
        return std::nullopt;
    // While this is set, readReports() stores the matching reply in m_reply instead of emitting
    // it.
    m_awaiting = std::make_pair(command, reply);
    m_reply.reset();
    QElapsedTimer waited;
    waited.start();
    // Each wait gets only what remains of one kReplyTimeoutMs budget; for example, after 3200 ms
    // the next wait may take at most 1800 ms. The loop also stops when a wait reads nothing or the
    // process leaves Running.
    while (!m_reply && m_process.state() == QProcess::Running) {
        const qint64 left = kReplyTimeoutMs - waited.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(int(left)))
            break;
    }
    m_awaiting.reset();
    return std::exchange(m_reply, std::nullopt);
}

void SoundProcess::readReports()
{
    m_reader.append(m_process.readAllStandardOutput());
    while (std::optional<SoundMessage> report = m_reader.next()) {
        if (m_awaiting && report->channel == m_awaiting->first.channel &&
            report->serial == m_awaiting->first.serial && report->command == m_awaiting->second) {
            m_reply = std::move(report);
            m_awaiting.reset();
            continue;
        }
        // Only the end of the latest command frees a channel: a stopped report for serial 4 after
        // serial 5 was sent leaves the channel busy.
        if (endsSound(report->command) && m_lastSerial[report->channel] == report->serial) {
            m_busy[report->channel] = false;
            lingerOrHold();
        }
        // Delivered from the event loop: a channel's listener may well call back in here.
        QMetaObject::invokeMethod(
            this, [this, report = *report] { emit reported(report); }, Qt::QueuedConnection);
    }
    if (m_reader.isBroken()) {
        qWarning("the sound process sent what is no report; it is ended");
        m_process.kill();
    }
}

void SoundProcess::lingerOrHold()
{
    // A single busy channel is enough to hold the process and cancel a pending end.
    for (const auto& [channel, busy] : m_busy) {
        if (busy) {
            m_linger.stop();
            return;
        }
    }
    // An active timer is left running, so repeated idle calls do not push the end further away.
    if (!m_linger.isActive())
        m_linger.start(m_lingerMs);
}

void SoundProcess::endIfIdle()
{
    if (m_process.state() != QProcess::Running)
        return;
    // Marked as ending, so isRunning() returns false and ensureStarted() waits for this exit
    // before starting anew.
    m_ending = true;
    m_process.closeWriteChannel();
}

void SoundProcess::onEnded()
{
    m_ending = false;
    m_busy.clear();
    m_linger.stop();
    // The run number lets the queued check below tell whether ensureStarted() has launched another
    // process since this one ended.
    const quint64 run = ++m_runs;
    QMetaObject::invokeMethod(
        this, [this, run] {
            // Not when a new process has been started meanwhile.
            if (run == m_runs && m_process.state() == QProcess::NotRunning)
                emit lost();
        },
        Qt::QueuedConnection);
}
