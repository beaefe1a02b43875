#include "desktop_lacks.h"

#include <QStringList>

namespace DesktopLacks {

namespace {

struct Remedy
{
    const char16_t* desktop; // as XDG_CURRENT_DESKTOP names it
    const char16_t* text;    // empty: a desktop known to have no sure remedy
};

// Desktops that also name another one (Budgie:GNOME, GNOME-Flashback:GNOME) come first in the
// variable, so the first name found decides; an empty remedy stops the search.
constexpr Remedy kRemedies[] = {
    {u"GNOME", u"GNOME 桌面：请安装并启用“AppIndicator and KStatusNotifierItem Support”扩展"
               u"（软件包 gnome-shell-extension-appindicator），然后重新登录。"},
    {u"KDE", u"KDE Plasma 桌面：请右键单击面板，选择“添加部件”，把“系统托盘”添加到面板上。"},
    {u"XFCE", u"Xfce 桌面：请右键单击面板，选择“面板”→“添加新项目”，添加“状态托盘插件”"
              u"（Status Tray Plugin）。"},
    {u"LXQt", u"LXQt 桌面：请右键单击面板，选择“管理部件”，添加“状态通知器”（Status Notifier）。"},
    {u"LXDE", u"LXDE 桌面：请右键单击面板，选择“添加/删除面板项目”，添加“系统托盘”。"},
    {u"MATE", u"MATE 桌面：请右键单击面板，选择“添加到面板”，添加“通知区域”。"},
    {u"X-Cinnamon",
     u"Cinnamon 桌面：请右键单击面板，选择“向面板添加小程序”，添加“系统托盘”小程序。"},
    {u"Budgie", u"Budgie 桌面：请在“Budgie 桌面设置”的面板设置中添加“系统托盘”小程序。"},
    // Panels of their own that the remedies above do not fit.
    {u"GNOME-Flashback", u""},
    {u"Unity", u""},
    {u"Pantheon", u""},
    {u"Deepin", u""},
    {u"DDE", u""},
    {u"UKUI", u""},
};

} // namespace

QString trayRemedy(const QString& currentDesktop)
{
    for (const QString& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        for (const Remedy& remedy : kRemedies) {
            if (name.trimmed().compare(QStringView(remedy.desktop), Qt::CaseInsensitive) == 0)
                return QString::fromUtf16(remedy.text);
        }
    }
    return {};
}

QString message(const Lacks& lacks, const QString& currentDesktop)
{
    if (!lacks.tellTray && !lacks.tellHotKeys)
        return {};
    QStringList paragraphs;
    if (lacks.tellTray) {
        paragraphs << QStringLiteral(
            "此桌面没有显示托盘图标的地方，悦时电脑闹钟的图标无法显示，计划仍会按时执行。");
        if (const QString remedy = trayRemedy(currentDesktop); !remedy.isEmpty())
            paragraphs << remedy;
    }
    if (lacks.tellHotKeys)
        paragraphs << QStringLiteral(
            "此桌面不提供全局热键，“后台运行”和“语音报时”的热键无法使用，计划仍会按时执行。");
    if (lacks.iconCanShow)
        paragraphs << QStringLiteral("需要呼出软件时，请点击托盘图标（语音报时在它的菜单中），"
                                     "或再次启动“悦时电脑闹钟”打开设置窗口。");
    else
        paragraphs << QStringLiteral("需要设置时，再次启动“悦时电脑闹钟”即可打开设置窗口。");
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace DesktopLacks
