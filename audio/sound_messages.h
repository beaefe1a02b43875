#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// One message between the agent and its sound process, over a pipe. A channel is one of the
// agent's sounds; the serial names the agent's latest command on it, so an end reported for
// a sound the agent has since replaced or stopped is recognised as stale.
struct SoundMessage
{
    quint8 channel = 0;
    quint32 serial = 0;
    QByteArray command;
    QStringList arguments;
    QByteArray data;

    bool operator==(const SoundMessage&) const = default;
};

namespace SoundCommands {
// The agent's commands.
inline constexpr char kOpen[] = "open"; // [path] → kOpened ["1" or "0"]
inline constexpr char kPlay[] = "play";
inline constexpr char kStop[] = "stop";
inline constexpr char kPause[] = "pause";
inline constexpr char kClips[] = "clips"; // [clip, clip, ...]
// The sound process's reports.
inline constexpr char kOpened[] = "opened";
inline constexpr char kStopped[] = "stopped";      // nothing plays any more on the channel
inline constexpr char kFinished[] = "finished";    // the music was heard to its end
inline constexpr char kClipsFinished[] = "clips-finished";
inline constexpr char kLevels[] = "levels";        // data: the 512 frequency magnitudes, floats
} // namespace SoundCommands

// A message as it travels: its length, then its fields.
QByteArray encodeSoundMessage(const SoundMessage& message);

// Cuts a byte stream back into messages, however the pipe splits it.
class SoundMessageReader
{
public:
    // No message is near this long; a longer one means the stream is garbage.
    static constexpr quint32 kMaxMessageBytes = 1 << 20;

    void append(const QByteArray& bytes);
    // The next whole message, if one has arrived.
    std::optional<SoundMessage> next();
    // The stream cannot be read on: a message was too long or did not parse.
    bool isBroken() const { return m_broken; }

private:
    QByteArray m_buffer;
    qsizetype m_readFrom = 0;
    bool m_broken = false;
};
