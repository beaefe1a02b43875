/*
 * Carries out decoded commands on per-number channels, each with a lazily created player, and
 * writes every outcome back through the write function given at construction. handle stores each
 * command's serial on its channel first, so later reports from that channel, the player's end
 * signals included, carry the latest serial. While a channel is marked playing, a timer runs poll
 * every kPollMs to catch silent stops and send music levels; poll stops the timer once nothing
 * plays.
 */
#include "sound_server.h"

#include "audio_channel.h"

SoundServer::SoundServer(std::function<void(const QByteArray&)> write, QObject* parent)
    : QObject(parent), m_write(std::move(write))
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &SoundServer::poll);
}

SoundServer::~SoundServer() = default;

SoundServer::Channel& SoundServer::channel(quint8 number)
{
    // operator[] creates the entry on first use; map entries keep their addresses, so the returned
    // reference and the lambdas' later lookups by number stay valid.
    Channel& channel = m_channels[number];
    if (!channel.player) {
        channel.player = std::make_unique<AudioChannel>();
        connect(channel.player.get(), &AudioChannel::finished, this, [this, number] {
            // Clearing playing here keeps poll from reporting a second kStopped for the same end.
            m_channels[number].playing = false;
            report(number, SoundCommands::kFinished);
        });
        connect(channel.player.get(), &AudioChannel::clipsFinished, this, [this, number] {
            m_channels[number].playing = false;
            report(number, SoundCommands::kClipsFinished);
        });
    }
    return channel;
}

void SoundServer::handle(const SoundMessage& command)
{
    // Only numbers 0 to 7 are served; any other command is dropped without a report.
    if (command.channel >= kMaxChannels)
        return;
    Channel& target = channel(command.channel);
    target.serial = command.serial;
    AudioChannel& player = *target.player;
    const QByteArray& name = command.command;
    if (name == SoundCommands::kOpen) {
        target.playing = false;
        const bool playable = player.open(command.arguments.value(0));
        report(command.channel, SoundCommands::kOpened, {playable ? QStringLiteral("1") : QStringLiteral("0")});
    } else if (name == SoundCommands::kPlay) {
        target.music = true;
        player.play();
        target.playing = player.isPlaying();
        // A player that did not start is reported at once, because the poll timer is only started
        // for channels marked playing.
        if (!target.playing)
            report(command.channel, SoundCommands::kStopped);
    } else if (name == SoundCommands::kClips) {
        // A chain that cannot start reports its end all the same.
        target.music = false;
        player.playClipsInOrder(command.arguments);
        target.playing = player.isPlaying();
    } else if (name == SoundCommands::kStop) {
        target.playing = false;
        player.stop();
    } else if (name == SoundCommands::kPause) {
        target.playing = false;
        player.pause();
    }
    if (target.playing && !m_poll.isActive())
        m_poll.start();
}

void SoundServer::report(quint8 number, const char* name, const QStringList& arguments, const QByteArray& data)
{
    m_write(encodeSoundMessage({number, m_channels[number].serial, name, arguments, data}));
}

void SoundServer::poll()
{
    bool anyPlaying = false;
    for (auto& [number, channel] : m_channels) {
        if (!channel.playing)
            continue;
        if (!channel.player->isPlaying()) {
            // The output failed, or the end is being reported: either way nothing plays.
            channel.playing = false;
            report(number, SoundCommands::kStopped);
            continue;
        }
        anyPlaying = true;
        if (channel.music) {
            const std::array<float, 512> levels = channel.player->spectrum();
            // The 512 floats go out as raw bytes, 2048 of them with 4-byte floats, in the host's
            // byte order.
            report(number, SoundCommands::kLevels, {},
                   QByteArray(reinterpret_cast<const char*>(levels.data()), sizeof levels));
        }
    }
    if (!anyPlaying)
        m_poll.stop();
}
