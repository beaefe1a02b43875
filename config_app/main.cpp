#include "audio_module.h"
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
#include "start_heap.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <utility>

int main(int argc, char* argv[])
{
    reserveStartHeap(32 << 20);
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

    applySkin(app);
    SystemClock clock;
    AudioModule audio(QDir(folder).filePath(AudioModule::kRelativePath));
    DeferredSoundPlayer preview(audio); // PreviewChannel of the listen buttons
    DeferredSoundPlayer guide(audio);   // the tab strip's click, apart so it never stops a preview
    MainWindow window(folder, DataLocation::dataFolder(folder), clock, preview);
    if (!window.start()) {
        startAgent(folder);
        return 1;
    }

    ConfigService service;
    QObject::connect(&service, &ConfigService::closeRequested, &window, [&window] {
        window.close();
        QCoreApplication::quit(); // also ends a message box that may be open
    });

    // What the window does not need in order to show comes once it has settled: starting the
    // agent (a second one ends by itself, so there is no need to look for a running one
    // first), the bus name, and the audio layer, after which the tab strip clicks.
    bool laterWorkDone = false;
    const auto laterWork = [&] {
        if (std::exchange(laterWorkDone, true))
            return;
        startAgent(folder);
        service.publish();
        audio.loadInBackground();
    };
    QObject::connect(&window, &MainWindow::settled, &window, laterWork);
    // A window covered from the start is painted only once uncovered; the agent must not wait.
    QTimer::singleShot(1000, &window, laterWork);
    QObject::connect(&audio, &AudioModule::loaded, &window, [&] { window.setGuideSound(guide); });

    window.show();
    return app.exec();
}
