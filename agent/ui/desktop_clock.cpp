#include "desktop_clock.h"

#include "clock.h"
#include "clock_dial.h"
#include "settings_file.h"
#include "settings_keys.h"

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

ClockFace::ClockFace(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("BmpClock1"));
    setFixedSize(ClockDial::kDialSize, ClockDial::kDialSize);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the window drags
    m_tick.setSingleShot(true);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &ClockFace::tick);
}

void ClockFace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tick();
}

void ClockFace::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

void ClockFace::tick()
{
    QTime now = m_clock.timeOfDay();
    // Once a minute the full answer, which also takes in a new time zone.
    if (!m_shown.isValid() || now.minute() != m_shown.minute())
        now = m_clock.now().time();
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
    // Just past the next second boundary: one wake and one paint a second.
    m_tick.start(1000 - now.msec() + 2);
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

void ClockFace::paintEvent(QPaintEvent* event)
{
    if (m_face.isNull() || !qFuzzyCompare(m_face.devicePixelRatio(), devicePixelRatioF())) {
        paintFace();
        paintCap();
        m_minuteShown = QTime();
    }
    const QTime minute(m_shown.hour(), m_shown.minute());
    if (minute != m_minuteShown)
        paintMinute(minute);

    QPainter p(this);
    const QRect dirty = event->rect();
    const qreal ratio = m_minute.devicePixelRatio();
    // The window's ground is cleared before each paint: copying is blending onto nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(QRectF(dirty), m_minute, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    drawHand(p, ClockDial::secondAngle(m_shown), ClockDial::kSecondHand);
    p.drawPixmap(ClockDial::kCentre - QPoint(kCapReach, kCapReach), m_cap);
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
