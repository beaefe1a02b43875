#include "detached_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>

#include <csignal>
#include <thread>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int openPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Waits for one child without blocking anybody: its pidfd becomes readable when it ends.
class ChildReaper : public QObject
{
public:
    ChildReaper(pid_t pid, int pidFd, QObject* parent)
        : QObject(parent), m_pid(pid), m_pidFd{pidFd}, m_notifier(pidFd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &ChildReaper::reap);
    }

private:
    void reap()
    {
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
            return;
        m_notifier.setEnabled(false);
        deleteLater();
    }

    struct OwnedFd
    {
        int fd;
        ~OwnedFd() { ::close(fd); }
    };

    pid_t m_pid;
    OwnedFd m_pidFd; // closed after the notifier that watches it is gone
    QSocketNotifier m_notifier;
};

// pidfd_open came with Linux 5.3; without it the children are left to Qt's double fork.
bool pidFdsWork()
{
    static const bool works = [] {
        const int fd = openPidFd(::getpid());
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }();
    return works;
}

class SpawnSettings
{
public:
    explicit SpawnSettings(const QByteArray& workingFolder)
    {
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_init(&m_actions);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Qt ignores SIGPIPE for its pipes; the program must not inherit that.
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (!workingFolder.isEmpty())
            posix_spawn_file_actions_addchdir_np(&m_actions, workingFolder.constData());
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawnattr_t* attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

} // namespace

namespace DetachedProcess {

bool start(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QObject* const owner = QCoreApplication::instance();
    if (!owner || !pidFdsWork())
        return QProcess::startDetached(program, arguments, workingFolder);

    std::vector<QByteArray> encoded;
    encoded.reserve(arguments.size() + 1);
    encoded.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnSettings settings(QFile::encodeName(workingFolder));
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv.front(), settings.actions(), settings.attributes(), argv.data(), environ) != 0)
        return false;
    const int pidFd = openPidFd(pid);
    if (pidFd < 0) {
        // Out of file descriptors: a thread waits for it instead, rather than leave a zombie.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    new ChildReaper(pid, pidFd, owner); // owned by the application; deletes itself once reaped
    return true;
}

} // namespace DetachedProcess
