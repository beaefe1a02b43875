#pragma once

#include "sound_channel.h"

#include <array>

class SoundProcess;
struct SoundMessage;

// One sound of the agent, played by the sound process: the same face as AudioChannel.
// open() asks the process whether the file can be played and waits for its answer; the rest
// only sends, and the process reports back what it heard.
class RemoteSoundChannel : public SoundChannel
{
    Q_OBJECT
public:
    // Each channel of one process has its own number.
    RemoteSoundChannel(SoundProcess& process, quint8 number, QObject* parent = nullptr);

    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void pause() override;
    bool isPlaying() const override { return m_playing; }
    std::array<float, 512> spectrum() const override;
    void playClipsInOrder(const QStringList& clips) override;

private:
    enum class Kind { Music, Clips };

    SoundMessage command(const char* name, const QStringList& arguments = {});
    // Stops or pauses.
    void halt(const char* name);
    void onReport(const SoundMessage& report);
    void onLost();

    SoundProcess& m_process;
    quint8 m_number;
    quint32 m_serial = 0;
    bool m_playing = false;
    Kind m_kind = Kind::Music;
    std::array<float, 512> m_levels{};
};
