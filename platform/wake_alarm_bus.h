#pragma once

#include <QString>
#include <QtGlobal>

// The wake alarm helper (yueshi_wakealarm) on the system bus, as it serves and the agent calls.
namespace WakeAlarmBus {

inline const QString kService = QStringLiteral("org.yueshi.WakeAlarm1");
inline const QString kPath = QStringLiteral("/org/yueshi/WakeAlarm1");
inline const QString kInterface = QStringLiteral("org.yueshi.WakeAlarm1");
// The polkit action every call is authorised for.
inline const QString kAction = QStringLiteral("org.yueshi.wakealarm.set");
inline const QString kNotAuthorized = QStringLiteral("org.yueshi.WakeAlarm1.Error.NotAuthorized");
inline const QString kOutOfRange = QStringLiteral("org.yueshi.WakeAlarm1.Error.OutOfRange");
inline const QString kFailed = QStringLiteral("org.yueshi.WakeAlarm1.Error.Failed");
// Many RTCs hold no alarm further ahead: the helper refuses a later moment, and the agent sets
// one once it comes within reach.
inline constexpr qint64 kMaxAheadSeconds = 24 * 3600;

} // namespace WakeAlarmBus
