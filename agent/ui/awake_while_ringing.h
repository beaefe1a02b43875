#pragma once

#include "idle_inhibitor.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

// After the computer woke for a plan: keeps the desktop's idle suspend away while the reminder
// window is open, ten minutes at most, so that the computer does not go back to sleep before
// anyone hears it.
class AwakeWhileRinging : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongestHold = std::chrono::minutes(10);

    explicit AwakeWhileRinging(QWidget& reminderWindow, std::chrono::milliseconds longest = kLongestHold,
                               QObject* parent = nullptr);

    // The computer woke for a plan, which was taken up: held while the window rings for it. A
    // wake that found its row gone, or a launch, leaves the window closed and holds nothing.
    void woke();
    bool holding() const { return m_inhibitor.wanted(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void letGo();

    QWidget& m_window;
    IdleInhibitor m_inhibitor;
    QTimer m_longest;
};
