#pragma once

#include "sound_player.h"

#include <QObject>
#include <QString>

#include <future>
#include <memory>
#include <optional>

// The configuration program's audio layer (FFmpeg's decoders, Qt Multimedia and all they pull
// in) lives in a module of its own, modules/yueshi_audio.so beside the programs: loading it takes
// longer than everything else the window needs to show, so the program loads it only once its
// window has settled, on a thread of its own.
class AudioModule : public QObject
{
    Q_OBJECT
public:
    // Relative to the programs' folder. In a folder of its own: a library right in a folder of
    // /usr/lib would make the package run ldconfig.
    static inline const QString kRelativePath = QStringLiteral("modules/yueshi_audio.so");

    explicit AudioModule(QString path, QObject* parent = nullptr);
    // Waits for a load under way.
    ~AudioModule() override;

    // Starts loading on a thread of its own; loaded() follows. Later calls do nothing.
    void loadInBackground();
    // A new channel of the audio layer: loads the module here, or waits for the load under
    // way. Null when the module cannot be loaded; the program then has no sound.
    std::unique_ptr<SoundPlayer> createChannel();

signals:
    // The load started by loadInBackground() is over, whether it succeeded or not.
    void loaded();

private:
    using Factory = SoundPlayer* (*)();
    static Factory load(const QString& path);

    QString m_path;
    std::future<Factory> m_loading;
    std::optional<Factory> m_factory; // once the load is over; null when it failed
};

// A sound player whose channel of the audio module is made when a sound is first opened, so
// that nothing of the audio layer is loaded before. Without the module it plays nothing and
// opens nothing.
class DeferredSoundPlayer final : public SoundPlayer
{
public:
    explicit DeferredSoundPlayer(AudioModule& module) : m_module(module) {}

    bool open(const QString& path) override;
    void play() override;
    void stop() override;
    void pause() override;
    bool isPlaying() const override;
    std::array<float, 512> spectrum() const override;

private:
    AudioModule& m_module;
    std::unique_ptr<SoundPlayer> m_channel;
    bool m_asked = false; // the channel was asked for; it stays null without the module
};
