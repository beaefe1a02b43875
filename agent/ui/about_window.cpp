#include "about_window.h"

#include "agent_icon.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QString kVersion = QStringLiteral("Version 6.4.1");
const QColor kGreen(0, 128, 0);

QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& family,
              int pixelSize, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    l->adjustSize();
    return l;
}
} // namespace

AboutWindow::AboutWindow(const QString& site, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(298, 144);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(32, 56, 65, 65);
    image->setPixmap(agentIcon().pixmap(64, 64));
    image->setAccessibleName(QStringLiteral("悦时电脑闹钟"));

    const QString comic = QStringLiteral("Comic Sans MS");
    QLabel* name = label(this, "ProductName", QStringLiteral("悦时电脑闹钟"), comic, 27, true);
    name->setGeometry(32, 8, 174, 38);
    QLabel* version = label(this, "Version", kVersion, QStringLiteral("Arial"), 13, true);
    version->move(128, 40);
    QLabel* siteLine = label(this, "Label2", site.isEmpty() ? QStringLiteral("官方网站：未设置") : site,
                             comic, 13, false);
    siteLine->move(116, 60);
    QLabel* author = label(this, "Label1", QStringLiteral("作者：悦时工作室"), comic, 13, false);
    author->move(116, 79);
    QLabel* contact = label(this, "Label4", QStringLiteral("联系方式：官方网站“问题反馈”"), comic, 13, false);
    contact->move(116, 98);

    for (QLabel* green : {name, version})
        green->setStyleSheet(QStringLiteral("color: %1;").arg(kGreen.name()));
    for (QLabel* link : {name, siteLine}) {
        link->setCursor(Qt::PointingHandCursor);
    }
    for (QLabel* clickable : {image, name, siteLine})
        clickable->installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setAccessibleDescription(control->objectName());
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit makerPageRequested();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
