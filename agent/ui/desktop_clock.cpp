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
    const QTime now = m_clock.now().time();
    const QTime second(now.hour(), now.minute(), now.second());
    if (second != m_shown) {
        if (m_shown.isValid())
            update(changedRect(m_shown, second));
        else
            update();
        m_shown = second;
    }
    // Just past the next second boundary: one wake and one paint a second.
    m_tick.start(1000 - now.msec() + 2);
}

QRect ClockFace::changedRect(QTime from, QTime to)
{
    // Only the hands move: where each one that moved was and is now. Painting the whole round
    // window clips every fill to the mask's hundred-odd rectangles, which Qt spreads over its
    // thread pool, and sends them all to the X server; this rectangle lies within the mask.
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

void ClockFace::paintEvent(QPaintEvent* event)
{
    if (m_face.isNull() || !qFuzzyCompare(m_face.devicePixelRatio(), devicePixelRatioF()))
        paintFace();
    QPainter p(this);
    const QRect dirty = event->rect();
    const qreal ratio = m_face.devicePixelRatio();
    p.drawPixmap(QRectF(dirty), m_face, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = ClockDial::kCentre;
    const auto hand = [&](double angle, const ClockDial::Hand& h) {
        p.setPen(QPen(kHandColour, h.width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(ClockDial::handLine(centre, angle, h));
    };
    hand(ClockDial::hourAngle(m_shown), ClockDial::kHourHand);
    hand(ClockDial::minuteAngle(m_shown), ClockDial::kMinuteHand);
    hand(ClockDial::secondAngle(m_shown), ClockDial::kSecondHand);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kHandColour);
    p.drawEllipse(centre, 4, 4);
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
    // Without a compositor the translucent corners would show black: the mask cuts the window
    // to the dial, with or without one.
    const QPoint centre = ClockDial::kCentre + kFaceOffset;
    const int r = int(kRimRadius);
    setMask(QRegion(QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1), QRegion::Ellipse));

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
