#pragma once

#include <QString>

class QComboBox;
class QPushButton;
class QWidget;
struct ConfigContext;

namespace EditorSupport {

inline const QString kListen = QStringLiteral("试听");
inline const QString kPause = QStringLiteral("暂停");
// Qt's filter syntax, the patterns in brackets; the dialogs show the names only.
inline const QString kMusicFilter =
    QStringLiteral("支持的格式*.mp3;*.wav (*.wav *.mp3);;所有文件 (*)");
inline const QString kAllFilesFilter = QStringLiteral("所有文件 (*)");

enum class FileChoice
{
    MustExist,
    MayBeMissing
};

// The listen buttons: 试听 opens the file on the shared preview channel and plays it, 暂停
// stops it. A second button stops the first one's sound but leaves its caption alone.
void toggleListen(QPushButton& button, const QString& path, ConfigContext& context);

// Lets the user type into the box; what is typed is the box's text only, and the fixed item
// list stays as it is.
void makeTypable(QComboBox& box);

// Asks for a file starting in folder, offering the filters of filter by their names; empty
// when the user cancels. An empty filter lists all files.
QString browseFile(QWidget* parent, const QString& folder, const QString& filter,
                   FileChoice choice);

} // namespace EditorSupport
