#include "editor_support.h"

#include "config_context.h"
#include "sound_player.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

namespace EditorSupport {

void toggleListen(QPushButton& button, const QString& path, ConfigContext& context)
{
    if (path.isEmpty()) {
        context.messages.warning(QStringLiteral("没有可以播放的音乐,请选择音乐的路径！"));
        return;
    }
    if (button.text() != kListen) {
        context.preview.stop();
        button.setText(kListen);
        return;
    }
    context.preview.stop();
    // What the reminder window will play for it: an old default path means the shipped music.
    if (!context.preview.open(context.settings.shippedInstead(path))) {
        context.messages.warning(QStringLiteral("不支持该音乐文件，请更换其它音乐文件！"));
        return;
    }
    context.preview.play();
    button.setText(kPause);
}

void makeTypable(QComboBox& box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
}

QString browseFile(QWidget* parent, const QString& folder, const QString& filter, FileChoice choice)
{
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(choice == FileChoice::MustExist ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The names carry their patterns already; Qt would show them a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace EditorSupport
