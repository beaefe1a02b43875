#include "desktop_clock.h"

#include "clock.h"
#include "clock_dial.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "x11_timed_frames.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtMath>

namespace {
const QColor kHandColour(229, 94, 35);
constexpr double kRimRadius = 60;
constexpr double kFaceRadius = 56;
// The window shows the dial's pixels 1 to 124 across and 2 to 125 down.
constexpr QPoint kFaceOffset(-1, -2);
constexpr QSize kWindowSize(124, 124);
// The cap's pixmap reaches this far from the centre each way: radius 4 and half the pen, on
// whole pixels so that its edge falls on the pixels it would have drawn on the dial.
constexpr int kCapReach = 6;

void drawHand(QPainter& p, double angle, const ClockDial::Hand& hand)
{
    p.setPen(QPen(kHandColour, hand.width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(ClockDial::handLine(ClockDial::kCentre, angle, hand));
}
} // namespace

ClockFace::ClockFace(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock), m_planAlarm(this)
{
    setObjectName(QStringLiteral("BmpClock1"));
    setFixedSize(ClockDial::kDialSize, ClockDial::kDialSize);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the window drags
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &ClockFace::tick);
    m_planAlarm.setObjectName(QStringLiteral("clockPlanAlarm"));
    connect(&m_planAlarm, &WallClockAlarm::timeout, this, &ClockFace::planAgain);
}

ClockFace::~ClockFace() = default;

void ClockFace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* handle = window()->windowHandle())
        handle->installEventFilter(this);
    showSecond();
    // On an X server the server shows the seconds from the next one on.
    if (!planOnServer())
        tick();
}

bool ClockFace::eventFilter(QObject* watched, QEvent* event)
{
    // What the server showed never reached Qt's copy of the window, which it would now put back:
    // that copy is brought up to the second first.
    if (event->type() == QEvent::Expose && m_server) {
        const QTime now = timeNow();
        m_shown = QTime(now.hour(), now.minute(), now.second());
        repaint();
    }
    return QWidget::eventFilter(watched, event);
}

void ClockFace::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
    m_planAlarm.stop();
    dropQueuedFrames();
}

void ClockFace::dropQueuedFrames()
{
    if (m_server)
        m_server->cancel();
    m_queued.throughMs = 0;
}

void ClockFace::planAgain()
{
    // On time with the queue's connection whole: a later loss may open it once more.
    if (m_server && m_server->isOpen())
        m_reopened = false;
    if (!planOnServer())
        paintHere(); // the server refused
}

void ClockFace::frameConnectionLost()
{
    // Hidden, nothing is queued: the next show opens the queue anew.
    if (!m_server || m_server->isOpen() || !isVisible())
        return;
    // The frames went with the connection: queued anew on a new one, once.
    m_queued.throughMs = 0;
    if (m_reopened) {
        dropQueuedFrames();
        m_server.reset();
        paintHere();
        return;
    }
    m_reopened = true;
    if (!planOnServer())
        paintHere();
}

void ClockFace::paintHere()
{
    // From now on the widget paints each second. The window shows what the server showed last,
    // which Qt's copy of it never saw: painted whole.
    m_planAlarm.stop();
    m_shown = QTime();
    tick();
}

void ClockFace::timeZoneChanged()
{
    if (!isVisible())
        return;
    // The frames waiting show the old zone's time; a second painted here asks the full answer
    // when none is shown.
    if (m_server) {
        dropQueuedFrames();
        planAgain();
    } else {
        m_shown = QTime();
        showSecond();
    }
}

void ClockFace::tick()
{
    const QTime now = showSecond();
    // Just past the next second boundary: one wake and one paint a second.
    m_tick.start(1000 - now.msec() + 2);
}

QTime ClockFace::timeNow() const
{
    QTime now = m_clock.timeOfDay();
    // Once a minute the full answer, which also takes in a new time zone.
    if (!m_shown.isValid() || now.minute() != m_shown.minute())
        now = m_clock.now().time();
    return now;
}

QTime ClockFace::showSecond()
{
    const QTime now = timeNow();
    const QTime second(now.hour(), now.minute(), now.second());
    if (second != m_shown) {
        const QTime was = m_shown;
        m_shown = second;
        // Painted now rather than on a later pass of the event loop: no second wake-up.
        if (was.isValid())
            repaint(changedRect(was, second));
        else
            update();
    }
    return now;
}

QList<X11TimedFrames::Sprite> ClockFace::secondHands()
{
    // The second hand with the cap over it, one for each second, over nothing: what a second's
    // paint draws over the face of the minute.
    QList<X11TimedFrames::Sprite> hands;
    const QRect dial(0, 0, ClockDial::kDialSize, ClockDial::kDialSize);
    const QRect cap(ClockDial::kCentre - QPoint(kCapReach, kCapReach), QSize(2 * kCapReach, 2 * kCapReach));
    preparePixmaps(QTime(m_shown.hour(), m_shown.minute()));
    for (int second = 0; second < 60; ++second) {
        const QTime at(0, 0, second);
        const QRect reach =
            (ClockDial::handBounds(ClockDial::kCentre, ClockDial::secondAngle(at), ClockDial::kSecondHand) | cap) & dial;
        QImage hand(reach.size(), QImage::Format_ARGB32_Premultiplied);
        hand.fill(Qt::transparent);
        QPainter p(&hand);
        p.translate(-reach.topLeft());
        drawSecond(p, at);
        p.end();
        hands.append({hand, reach.topLeft() + mapTo(window(), QPoint())});
    }
    return hands;
}

bool ClockFace::planOnServer()
{
    if (!m_server && !m_serverTried) {
        m_serverTried = true;
        QWindow* handle = window()->windowHandle();
        if (handle && QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
            m_server = X11TimedFrames::create(*handle, secondHands());
        if (m_server)
            connect(m_server.get(), &X11TimedFrames::connectionLost, this, &ClockFace::frameConnectionLost,
                    Qt::QueuedConnection); // the frames may be dropped there
    }
    if (!m_server)
        return false;
    // The full answer: a new time zone shows from the next minute queued.
    const QDateTime now = m_clock.now();
    const std::optional<qint64> ahead = m_server->readServerClockAhead(now.toMSecsSinceEpoch());
    if (!ahead) {
        dropQueuedFrames();
        m_server.reset();
        return false;
    }
    // Nothing waits behind a connection lost.
    if (!m_server->isOpen())
        m_queued.throughMs = 0;
    const ClockFrames::Plan plan = ClockFrames::plan(now, *ahead, m_queued);
    // The frames waiting were timed by a wall clock since set, or before a suspend.
    if (plan.dropQueued)
        dropQueuedFrames();
    // Moved to a scaled screen, or the server refuses a new queue: painted here from now on.
    if (window()->devicePixelRatio() != 1.0 || (!m_server->isOpen() && !m_server->open(secondHands()))) {
        dropQueuedFrames();
        m_server.reset();
        return false;
    }
    m_queued = plan.queued;

    for (const ClockFrames::Frame& frame : plan.frames) {
        const int second = frame.shown.second();
        QRect area;
        if (frame.newGround) {
            preparePixmaps(QTime(frame.shown.hour(), frame.shown.minute()));
            m_server->setGround(frame.ground, ground());
            area = QRect(QPoint(), m_server->size());
        } else {
            // Where the hand was the two seconds before as well: a paint of this widget's own (an
            // exposed window) that reaches the server a moment late is made good a second later.
            area = m_server->spriteRect((second + 58) % 60) | m_server->spriteRect((second + 59) % 60)
                | m_server->spriteRect(second);
        }
        m_server->queueFrame(frame.serverMs, frame.ground, area, second);
    }
    m_server->submit();
    // Woken again a little before the last second queued, or at once if the wall clock is set.
    m_planAlarm.start(plan.nextPlanMs - now.toMSecsSinceEpoch());
    return true;
}

QImage ClockFace::ground() const
{
    QImage ground(window()->size(), QImage::Format_ARGB32_Premultiplied);
    ground.fill(Qt::transparent);
    QPainter p(&ground);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(mapTo(window(), QPoint()), m_minute);
    return ground;
}

QRect ClockFace::changedRect(QTime from, QTime to)
{
    // Only the hands move: where each one that moved was and is now, a small part of the
    // window to paint and send to the X server.
    const QPointF centre = ClockDial::kCentre;
    QRect changed;
    const auto hand = [&](double (*angle)(QTime), const ClockDial::Hand& h) {
        if (angle(from) != angle(to))
            changed |= ClockDial::handBounds(centre, angle(from), h) | ClockDial::handBounds(centre, angle(to), h);
    };
    hand(ClockDial::hourAngle, ClockDial::kHourHand);
    hand(ClockDial::minuteAngle, ClockDial::kMinuteHand);
    hand(ClockDial::secondAngle, ClockDial::kSecondHand);
    return changed;
}

void ClockFace::paintFace()
{
    const qreal ratio = devicePixelRatioF();
    m_face = QPixmap(QSize(ClockDial::kDialSize, ClockDial::kDialSize) * ratio);
    m_face.setDevicePixelRatio(ratio);
    m_face.fill(Qt::transparent);
    QPainter p(&m_face);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = ClockDial::kCentre;

    QLinearGradient silver(0, 0, ClockDial::kDialSize, ClockDial::kDialSize);
    silver.setColorAt(0, QColor(250, 250, 250));
    silver.setColorAt(0.5, QColor(170, 172, 176));
    silver.setColorAt(1, QColor(110, 112, 116));
    p.setPen(QPen(QColor(90, 90, 95), 1));
    p.setBrush(silver);
    p.drawEllipse(centre, kRimRadius, kRimRadius);
    p.setPen(QPen(QColor(150, 150, 155), 1));
    p.setBrush(QColor(252, 252, 250));
    p.drawEllipse(centre, kFaceRadius, kFaceRadius);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int minute = 0; minute < 60; ++minute) {
        const double radians = qDegreesToRadians(minute * 6.0);
        const QPointF at = centre + QPointF(std::sin(radians), -std::cos(radians)) * 51.5;
        const double r = minute % 5 == 0 ? 1.6 : 0.8;
        p.drawEllipse(at, r, r);
    }

    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(50, 50, 50));
    for (int hour = 1; hour <= 12; ++hour) {
        const double radians = qDegreesToRadians(hour * 30.0);
        const QPointF at = centre + QPointF(std::sin(radians), -std::cos(radians)) * 42;
        p.drawText(QRectF(at - QPointF(10, 8), QSizeF(20, 16)), Qt::AlignCenter, QString::number(hour));
    }
}

void ClockFace::paintMinute(QTime minute)
{
    m_minute = m_face.copy();
    m_minute.setDevicePixelRatio(m_face.devicePixelRatio());
    QPainter p(&m_minute);
    p.setRenderHint(QPainter::Antialiasing);
    drawHand(p, ClockDial::hourAngle(minute), ClockDial::kHourHand);
    drawHand(p, ClockDial::minuteAngle(minute), ClockDial::kMinuteHand);
    m_minuteShown = minute;
}

void ClockFace::paintCap()
{
    const qreal ratio = m_face.devicePixelRatio();
    m_cap = QPixmap(QSize(2 * kCapReach, 2 * kCapReach) * ratio);
    m_cap.setDevicePixelRatio(ratio);
    m_cap.fill(Qt::transparent);
    QPainter p(&m_cap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kHandColour);
    p.drawEllipse(QPointF(kCapReach, kCapReach), 4, 4);
}

void ClockFace::preparePixmaps(QTime minute)
{
    if (m_face.isNull() || !qFuzzyCompare(m_face.devicePixelRatio(), devicePixelRatioF())) {
        paintFace();
        paintCap();
        m_minuteShown = QTime();
    }
    if (minute != m_minuteShown)
        paintMinute(minute);
}

void ClockFace::drawSecond(QPainter& p, QTime time) const
{
    p.setRenderHint(QPainter::Antialiasing);
    drawHand(p, ClockDial::secondAngle(time), ClockDial::kSecondHand);
    p.drawPixmap(ClockDial::kCentre - QPoint(kCapReach, kCapReach), m_cap);
}

void ClockFace::paintEvent(QPaintEvent* event)
{
    preparePixmaps(QTime(m_shown.hour(), m_shown.minute()));

    QPainter p(this);
    const QRect dirty = event->rect();
    const qreal ratio = m_minute.devicePixelRatio();
    // The window's ground is cleared before each paint: copying is blending onto nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(QRectF(dirty), m_minute, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawSecond(p, m_shown);
}

DesktopClock::DesktopClock(const Clock& clock, SettingsFile& settings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint),
      m_settings(settings), m_face(new ClockFace(clock, this))
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("时钟"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWindowSize);
    m_face->move(kFaceOffset);
    // Without a compositor the translucent corners would show black: the shape cuts the window
    // to the dial, with or without one. It is the window's, not the widget's: a widget mask
    // would have every paint clipped to its hundred-odd rectangles as well.
    const QPoint centre = ClockDial::kCentre + kFaceOffset;
    const int r = int(kRimRadius);
    winId();
    windowHandle()->setMask(QRegion(QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1), QRegion::Ellipse));

    m_menu.setObjectName(QStringLiteral("PopupMenu1"));
    QAction* hide = m_menu.addAction(QStringLiteral("隐藏时钟"));
    hide->setObjectName(QStringLiteral("N1"));
    connect(hide, &QAction::triggered, this, &DesktopClock::hideRequested);

    m_systemMoveRest.setSingleShot(true);
    m_systemMoveRest.setInterval(500);
    connect(&m_systemMoveRest, &QTimer::timeout, this, &DesktopClock::storePosition);
}

void DesktopClock::showAtStoredPosition()
{
    const QPoint stored(m_settings.readNumber(SettingKeys::kClockLeft),
                        m_settings.readNumber(SettingKeys::kClockTop));
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->geometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    move(primary ? ClockDial::keepInView(stored, size(), screens, primary->availableGeometry()) : stored);
    show();
}

void DesktopClock::mousePressEvent(QMouseEvent* event)
{
    m_grab = event->position().toPoint();
    m_moved = false;
    // Under Wayland move() does nothing to a shown window: the compositor drags it.
    if (event->button() == Qt::LeftButton &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && windowHandle())
        m_systemMove = windowHandle()->startSystemMove();
}

void DesktopClock::mouseMoveEvent(QMouseEvent* event)
{
    if (m_systemMove || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->position().toPoint() - m_grab;
    if (delta.isNull())
        return;
    move(pos() + delta);
    m_moved = true;
}

void DesktopClock::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_moved)
        return;
    m_moved = false;
    storePosition();
}

void DesktopClock::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Most Wayland compositors never tell a window where it is; where one does, the place is
    // written once the window rests there.
    if (m_systemMove)
        m_systemMoveRest.start();
}

void DesktopClock::storePosition()
{
    // Once a drag, not at every move: the file is replaced whole on each write.
    m_settings.writeNumber(SettingKeys::kClockLeft, x());
    m_settings.writeNumber(SettingKeys::kClockTop, y());
}

void DesktopClock::contextMenuEvent(QContextMenuEvent* event)
{
    m_menu.popup(event->globalPos());
}
