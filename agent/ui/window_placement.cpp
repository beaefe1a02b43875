#include "window_placement.h"

#include "clear_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void keepClear(QWidget& window, bool stay)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    QList<QRect> taken;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || other->windowType() == Qt::Popup ||
            other->windowType() == Qt::ToolTip || other->windowFlags().testFlag(Qt::WindowStaysOnBottomHint))
            continue;
        taken << other->frameGeometry();
    }
    // Placed by its frame, which the window manager adds around the window.
    const QRect frame = window.frameGeometry();
    const QRect area = screen->availableGeometry();
    const QPoint centred = area.center() - QRect(QPoint(), frame.size()).center();
    const QPoint corner = ClearPlacement::place(area, frame.size(), stay ? frame.topLeft() : centred, taken);
    // move() places the frame's corner for a top-level window.
    if (corner != frame.topLeft())
        window.move(corner);
}

} // namespace WindowPlacement
