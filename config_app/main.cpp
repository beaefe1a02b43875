#include "audio_channel.h"
#include "chinese_translations.h"
#include "clock.h"
#include "command_line.h"
#include "config_application.h"
#include "config_service.h"
#include "data_location.h"
#include "main_window.h"
#include "notices.h"
#include "session_platform.h"
#include "skin.h"

#include <QDir>
#include <QFile>
#include <QIcon>

int main(int argc, char* argv[])
{
    if (const auto status = CommandLine::handle(argc, argv, kConfigExecutable,
                                                QStringLiteral("悦时电脑闹钟的设置窗口：新建、修改和删除计划，修改设置。")))
        return *status;
    // XWayland where it answers, as the agent: the same look and the same dialogs' places.
    SessionPlatformChoice platform;
    ConfigApplication app(argc, argv);
    platform.applicationCreated();
    app.setApplicationName(kConfigExecutable);
    // No application display name: Qt would append it to every title.
    app.setDesktopFileName(kConfigExecutable);
    app.setWindowIcon(QIcon(QStringLiteral(":/config/icons/yueshi.svg")));
    installChineseTranslations(app);

    const QString folder = QCoreApplication::applicationDirPath();
    if (!QFile::exists(QDir(folder).filePath(kAgentExecutable))) {
        app.errorBox().plain(QMessageBox::NoIcon, QStringLiteral("错误"),
                             QStringLiteral("找不到监控程序，程序无法运行，请重新安装悦时电脑闹钟"));
        return 1;
    }
    // A second agent ends by itself, so there is no need to look for a running one first.
    startAgent(folder);

    applySkin(app);
    SystemClock clock;
    AudioChannel preview; // PreviewChannel of the listen buttons
    AudioChannel guide;   // the tab strip's click, apart so it never stops a preview
    MainWindow window(folder, DataLocation::dataFolder(folder), clock, preview);
    window.setGuideSound(guide);
    if (!window.start())
        return 1;

    ConfigService service;
    QObject::connect(&service, &ConfigService::closeRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit(); // also ends a message box that may be open
    });
    service.publish();

    window.show();
    return app.exec();
}
