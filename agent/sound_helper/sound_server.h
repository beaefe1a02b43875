#pragma once

#include "sound_messages.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class AudioChannel;

// The sound process's side: carries out the agent's commands on its channels and reports
// what becomes of each sound. While music plays, its frequency levels go back every kPollMs
// for the reminder window's bars.
class SoundServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 30;
    static constexpr quint8 kMaxChannels = 8;

    explicit SoundServer(std::function<void(const QByteArray&)> write, QObject* parent = nullptr);
    ~SoundServer() override;

    void handle(const SoundMessage& command);

private:
    struct Channel
    {
        std::unique_ptr<AudioChannel> player;
        quint32 serial = 0;
        bool music = false;
        bool playing = false;
    };

    Channel& channel(quint8 number);
    void report(quint8 number, const char* name, const QStringList& arguments = {},
                const QByteArray& data = {});
    void poll();

    std::function<void(const QByteArray&)> m_write;
    std::map<quint8, Channel> m_channels;
    QTimer m_poll;
};
