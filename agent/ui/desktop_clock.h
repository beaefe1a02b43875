#pragma once

#include <QMenu>
#include <QPixmap>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "clock_frames.h"
#include "wall_clock_alarm.h"
#include "x11_timed_frames.h"

class Clock;
class SettingsFile;

// The analog dial: face, numerals, minute dots, three hands. It paints only when the second
// shown changes, at once and only where hands moved, and not at all while hidden. What stays
// for a minute (the face with the hour and minute hands) is painted once into a pixmap; a
// second's paint copies from it and draws the second hand and the centre cap over it.
// On an X server the seconds are left to the server instead: once a minute the face of the
// coming minute and its sixty frames are queued there, each to be shown at its second, and the
// program sleeps meanwhile.
class ClockFace : public QWidget
{
    Q_OBJECT
public:
    ClockFace(const Clock& clock, QWidget* parent = nullptr);
    ~ClockFace() override;

    QTime shownTime() const { return m_shown; }
    bool isTicking() const { return m_tick.isActive() || m_planAlarm.isActive(); }
    // Whether the X server shows the seconds (rather than this widget painting each one).
    bool isLeftToServer() const { return m_server != nullptr; }
    // The system's time zone changed: the new one shows from the next second.
    void timeZoneChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    QTime timeNow() const;
    QTime showSecond();
    bool planOnServer();
    void planAgain();
    void frameConnectionLost();
    void paintHere();
    void dropQueuedFrames();
    QList<X11TimedFrames::Sprite> secondHands();
    void preparePixmaps(QTime minute);
    void paintFace();
    void paintMinute(QTime minute);
    void paintCap();
    void drawSecond(QPainter& p, QTime time) const;
    QImage ground() const;
    static QRect changedRect(QTime from, QTime to);

    const Clock& m_clock;
    QTimer m_tick;
    QTime m_shown;
    QPixmap m_face;      // rim, dots and numerals, painted once
    QPixmap m_minute;    // the face with the hour and minute hands of m_minuteShown
    QTime m_minuteShown; // whole minutes
    QPixmap m_cap;       // the centre cap on a transparent ground
    std::unique_ptr<X11TimedFrames> m_server;
    bool m_serverTried = false;
    WallClockAlarm m_planAlarm;   // the next minute's frames, or the wall clock set
    ClockFrames::Queued m_queued; // what waits on the server
    // The frames' connection was lost and opened again since the last plan on time: lost once
    // more, the widget paints the seconds itself.
    bool m_reopened = false;
};

// The desktop clock: a frameless window beneath ordinary windows, dragged with the left
// button; its position is kept in config.ini. Under Wayland a window cannot place itself: the
// compositor moves it, and the position is kept where the compositor tells it.
class DesktopClock : public QWidget
{
    Q_OBJECT
public:
    DesktopClock(const Clock& clock, SettingsFile& settings, QWidget* parent = nullptr);

    // Shows the clock at the stored position, or in view when that lies off every screen.
    void showAtStoredPosition();

    ClockFace& face() { return *m_face; }
    QMenu& menu() { return m_menu; }

signals:
    // "隐藏时钟" in the clock's own menu.
    void hideRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SettingsFile& m_settings;
    ClockFace* m_face;
    QMenu m_menu;
    void storePosition();

    QPoint m_grab; // where the pointer holds the window, in the window
    bool m_moved = false;
    // A move handed to the compositor; the position it reports is stored once it rests.
    bool m_systemMove = false;
    QTimer m_systemMoveRest;
};
