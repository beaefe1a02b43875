#pragma once

#include <QApplication>
#include <QMessageBox>

// The agent's boxes are modeless: found among the shown windows, not as the modal widget.
inline QMessageBox* openMessageBox()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}
