#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// The texts of a shown window that are cut: a label, button or field smaller than its text
// needs, or reaching out of the widget it sits in. Empty when every text shows whole.
inline QStringList cutTexts(const QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QSize need;
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap())
            need = QSize(0, label->heightForWidth(label->width()));
        else if (label || qobject_cast<QAbstractButton*>(w))
            need = w->sizeHint();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            need = edit->fontMetrics().size(Qt::TextSingleLine, edit->text());
        else
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName();
        const QString what = QStringLiteral("%1 \"%2\"")
                                 .arg(name, w->property("text").toString());
        if (w->width() < need.width() || w->height() < need.height())
            cut << QStringLiteral("%1: %2×%3, needs %4×%5")
                       .arg(what)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
        else if (!w->parentWidget()->rect().contains(w->geometry()))
            cut << QStringLiteral("%1: reaches out of its parent").arg(what);
    }
    return cut;
}
