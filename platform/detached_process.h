#pragma once

#include <QString>
#include <QStringList>

// Starts a program detached, in a session of its own, without a shell. It uses posix_spawn (a
// vfork underneath) rather than fork, so starting a program costs the same however much memory
// this process holds: no page tables copied, no copy-on-write faults afterwards. The child is
// reaped when it ends, so none is left a zombie.
namespace DetachedProcess {

// PROGRAM is a path; no search is made. False when it could not be started (not found, not
// executable, no program).
bool start(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

} // namespace DetachedProcess
