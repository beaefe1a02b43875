// yueshi_sound: plays the agent's sounds in a process of its own, so the agent carries none of
// the audio and decoding libraries while it waits. Commands come on standard input, reports go
// out on standard output; the end of input ends the process.
#include "sound_messages.h"
#include "sound_server.h"
#include "voice_clips.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

void writeAll(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // The agent is gone: nobody to play for.
            QCoreApplication::quit();
            return;
        }
        at += written;
        left -= written;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("yueshi_sound"));
    voiceClipPrefix(); // the spoken-time clips are resources of this program too
    // Started ahead of a sound: meet the sound server now rather than when the sound is due.
    QMediaDevices::defaultAudioOutput();

    SoundServer server(writeAll);
    SoundMessageReader reader;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        reader.append(QByteArray(buffer, got));
        while (const std::optional<SoundMessage> command = reader.next())
            server.handle(*command);
        if (reader.isBroken())
            QCoreApplication::quit();
    });
    return app.exec();
}
