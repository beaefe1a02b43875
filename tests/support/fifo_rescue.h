#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Guards a call that must not wait on a FIFO. Opening a FIFO for reading waits for a
// writer: unless finish() comes first, after a generous while this opens the FIFO for
// writing, so that a stuck call returns and the test can fail instead of hanging.
class FifoRescue
{
public:
    explicit FifoRescue(const QString& fifo) : m_path(QFile::encodeName(fifo)) {}
    ~FifoRescue() { finish(); }
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;

    // The guarded call returned. True when it had been stuck until rescued.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        return m_rescued;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; }))
            return;
        m_rescued = true;
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_rescued = false;
    std::thread m_watcher{[this] { watch(); }}; // last: starts once the rest is set up
};
