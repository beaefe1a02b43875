// The hot keys in a Wayland session through the desktop's own services, played by stand-ins on
// the test's session bus (tests/support/fake_global_shortcuts.py), which log what they are
// asked for and report presses when told to.
#include "ci_skip.h"
#include "global_hot_keys.h"
#include "hot_key_code.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Id = GlobalHotKeys::Id;
using Backend = GlobalHotKeys::Backend;

namespace {

const QString kScript = QStringLiteral(YUESHI_TESTS_DIR "/support/fake_global_shortcuts.py");
const QString kPortal = QStringLiteral("portal");
const QString kKGlobalAccel = QStringLiteral("kglobalaccel");

// One stand-in service, ended with the object.
class StandIn
{
public:
    StandIn(const QString& kind, const QString& mode) : m_kind(kind)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // Debian's python, which has the D-Bus and GLib modules.
        m_process.start(QStringLiteral("/usr/bin/python3"), {kScript, kind, logPath(), mode});
    }
    ~StandIn()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }

    bool isReady() const { return calls().contains(QStringLiteral("ready")); }

    // What it was asked for, in order, without its own "ready".
    QStringList calls() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines =
            QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines;
    }
    QStringList requests() const
    {
        QStringList lines = calls();
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }

    // The desktop reports that the user pressed the shortcut of that id.
    void press(const QString& shortcutId) const
    {
        const bool portal = m_kind == kPortal;
        QDBusMessage call = QDBusMessage::createMethodCall(
            portal ? QStringLiteral("org.freedesktop.portal.Desktop") : QStringLiteral("org.kde.kglobalaccel"),
            portal ? QStringLiteral("/org/freedesktop/portal/desktop") : QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.yueshi.Test"), QStringLiteral("Press"));
        call << shortcutId;
        QDBusConnection::sessionBus().call(call);
    }

    // The user gives the portal's shortcut another key in the desktop's settings, or none.
    void changeTrigger(const QString& shortcutId, const QString& trigger) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.yueshi.Test"),
            QStringLiteral("ChangeTrigger"));
        call << shortcutId << trigger;
        QDBusConnection::sessionBus().call(call);
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("calls.log")); }

    QString m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
};

QString triggerOf(int code)
{
    return HotKeyCode::shortcutTrigger(code);
}

QString keysOf(int code)
{
    return QString::number(*HotKeyCode::qtKeyCombination(code));
}

// What the stand-in logs when asked for these codes (0: the key is not asked for).
QStringList requestsFor(const QString& kind, int hide, int speak)
{
    if (kind == kPortal) {
        QString bind = QStringLiteral("BindShortcuts");
        if (hide)
            bind += QStringLiteral(" hide-or-call-up=") + triggerOf(hide);
        if (speak)
            bind += QStringLiteral(" speak-time=") + triggerOf(speak);
        return {QStringLiteral("CreateSession"), bind};
    }
    // A key not asked for is set to none, giving up what it had.
    return {QStringLiteral("doRegister hide-or-call-up"),
            QStringLiteral("setShortcut hide-or-call-up") + (hide ? QLatin1Char(' ') + keysOf(hide) : QString()),
            QStringLiteral("doRegister speak-time"),
            QStringLiteral("setShortcut speak-time") + (speak ? QLatin1Char(' ') + keysOf(speak) : QString())};
}

QString idOf(Id id)
{
    return id == Id::HideOrCallUp ? QStringLiteral("hide-or-call-up") : QStringLiteral("speak-time");
}

} // namespace

class TestDesktopHotKeys : public QObject
{
    Q_OBJECT

    // Registers and waits for the desktop's answer.
    static bool registerAndWait(GlobalHotKeys& hotKeys, int hide, int speak)
    {
        QSignalSpy answered(&hotKeys, &GlobalHotKeys::registrationAnswered);
        hotKeys.registerKeys(hide, speak);
        // Without a desktop service the answer comes at once.
        return !answered.isEmpty() || answered.wait(10000);
    }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            SKIP_OR_FAIL_UNDER_CI("needs a session bus (run under tools/run-tests.sh)");
    }

    void backendChoice_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("portalMode"); // empty: no portal on the bus
        QTest::addColumn<bool>("kglobalaccel");
        QTest::addColumn<Backend>("expected");

        QTest::newRow("portal and kglobalaccel") << true << "grant" << true << Backend::Portal;
        QTest::newRow("portal alone") << true << "grant" << false << Backend::Portal;
        QTest::newRow("kglobalaccel alone") << true << "" << true << Backend::KGlobalAccel;
        QTest::newRow("portal without GlobalShortcuts, kglobalaccel")
            << true << "without-shortcuts" << true << Backend::KGlobalAccel;
        QTest::newRow("portal without GlobalShortcuts") << true << "without-shortcuts" << false << Backend::None;
        QTest::newRow("neither") << true << "" << false << Backend::None;
        // Outside Wayland the desktop's services are not asked: X grabs, none without X11.
        QTest::newRow("not a Wayland session") << false << "grant" << true << Backend::None;
    }

    void backendChoice()
    {
        QFETCH(bool, wayland);
        QFETCH(QString, portalMode);
        QFETCH(bool, kglobalaccel);
        QFETCH(Backend, expected);

        std::unique_ptr<StandIn> portal;
        std::unique_ptr<StandIn> kde;
        if (!portalMode.isEmpty()) {
            portal = std::make_unique<StandIn>(kPortal, portalMode);
            QTRY_VERIFY(portal->isReady());
        }
        if (kglobalaccel) {
            kde = std::make_unique<StandIn>(kKGlobalAccel, QStringLiteral("grant"));
            QTRY_VERIFY(kde->isReady());
        }

        GlobalHotKeys hotKeys(wayland, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QCOMPARE(hotKeys.backend(), expected);
        const bool registered = expected == Backend::Portal || expected == Backend::KGlobalAccel;
        QCOMPARE(hotKeys.isRegistered(Id::HideOrCallUp), registered);
        QCOMPARE(hotKeys.isRegistered(Id::SpeakTime), registered);
        QCOMPARE(hotKeys.unavailableOnThisDesktop(), wayland && expected == Backend::None);
        // Only the chosen service was asked for keys.
        if (portal)
            QCOMPARE(!portal->requests().isEmpty(), expected == Backend::Portal);
        if (kde)
            QCOMPARE(!kde->requests().isEmpty(), expected == Backend::KGlobalAccel);
    }

    // The keys the user chose, in each service's own terms; a code that is no key is not
    // asked for, nor a second key on the chord of the first.
    void whatIsAskedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("hide");
        QTest::addColumn<int>("speak");
        QTest::addColumn<int>("askedHide");
        QTest::addColumn<int>("askedSpeak");

        for (const QString& kind : {kPortal, kKGlobalAccel}) {
            const auto row = [&kind](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(kind + QStringLiteral(": ") + QLatin1String(name)));
            };
            const int hide = HotKeyCode::kDefaultHide;
            const int speak = HotKeyCode::kDefaultSpeak;
            row("defaults") << kind << hide << speak << hide << speak;
            row("Ctrl+Alt+Shift+H, Ctrl+Num 1") << kind << 0xE048 << 0x4061 << 0xE048 << 0x4061;
            row("Alt+Page Down, Ctrl+-") << kind << 0x8022 << 0x40BD << 0x8022 << 0x40BD;
            row("one chord twice") << kind << hide << hide << hide << 0;
            row("nothing stored for hide") << kind << 0 << speak << 0 << speak;
        }
    }

    void whatIsAskedFor()
    {
        QFETCH(QString, kind);
        QFETCH(int, hide);
        QFETCH(int, speak);
        QFETCH(int, askedHide);
        QFETCH(int, askedSpeak);

        StandIn service(kind, QStringLiteral("grant"));
        QTRY_VERIFY(service.isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, hide, speak));
        QCOMPARE(service.requests(), requestsFor(kind, askedHide, askedSpeak));
        QCOMPARE(hotKeys.isRegistered(Id::HideOrCallUp), askedHide != 0);
        QCOMPARE(hotKeys.isRegistered(Id::SpeakTime), askedSpeak != 0);
        if (!askedSpeak)
            QCOMPARE(hotKeys.problem(Id::SpeakTime), GlobalHotKeys::Problem::SameAsOther);
    }

    void pressEmitsItsId_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Id>("id");

        for (const QString& kind : {kPortal, kKGlobalAccel}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(": hide or call up"))) << kind << Id::HideOrCallUp;
            QTest::newRow(qPrintable(kind + QStringLiteral(": speak time"))) << kind << Id::SpeakTime;
        }
    }

    void pressEmitsItsId()
    {
        QFETCH(QString, kind);
        QFETCH(Id, id);

        StandIn service(kind, QStringLiteral("grant"));
        QTRY_VERIFY(service.isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        service.press(idOf(id));
        QVERIFY(pressed.wait());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Id>(), id);
    }

    // 重新设置 with another key: the new one is asked for and works; with the same keys the
    // portal is not asked again (the desktop may ask the user each time).
    void reRegistration_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("sameKeysAgain");

        QTest::newRow("portal") << kPortal << QStringList();
        QTest::newRow("kglobalaccel")
            << kKGlobalAccel << requestsFor(kKGlobalAccel, 0x4073, HotKeyCode::kDefaultSpeak);
    }

    void reRegistration()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, sameKeysAgain);

        StandIn service(kind, QStringLiteral("grant"));
        QTRY_VERIFY(service.isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QStringList expected = service.requests();

        // Until the desktop answers, the settings page is told what the keys that stayed the
        // same had, and that a changed one is not registered yet.
        QSignalSpy answered(&hotKeys, &GlobalHotKeys::registrationAnswered);
        hotKeys.registerKeys(0x4073 /* Ctrl+F4 */, HotKeyCode::kDefaultSpeak);
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));
        QVERIFY(answered.wait());
        if (kind == kPortal)
            expected << QStringLiteral("Close"); // the old session gives its keys back
        expected << requestsFor(kind, 0x4073, HotKeyCode::kDefaultSpeak);
        QCOMPARE(service.requests(), expected);
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));

        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        service.press(idOf(Id::HideOrCallUp));
        QVERIFY(pressed.wait());
        QCOMPARE(pressed.at(0).at(0).value<Id>(), Id::HideOrCallUp);

        QVERIFY(registerAndWait(hotKeys, 0x4073, HotKeyCode::kDefaultSpeak));
        QCOMPARE(service.requests(), expected + sameKeysAgain);
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));
    }

    // The desktop gives none or one of the keys (another program holds them, the user left
    // one without a key): the others are unregistered, which the settings page shows as
    // 未能注册, and a report of them does nothing.
    void refusedKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("speakRegistered");

        for (const QString& kind : {kPortal, kKGlobalAccel}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(": none given"))) << kind << "refuse" << false;
            QTest::newRow(qPrintable(kind + QStringLiteral(": hide not given"))) << kind << "refuse-hide" << true;
        }
    }

    void refusedKeys()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mode);
        QFETCH(bool, speakRegistered);

        StandIn service(kind, mode);
        QTRY_VERIFY(service.isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QCOMPARE(service.requests(), requestsFor(kind, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QCOMPARE(hotKeys.isRegistered(Id::SpeakTime), speakRegistered);
        QVERIFY(!hotKeys.unavailableOnThisDesktop());
        QCOMPARE(hotKeys.problem(Id::HideOrCallUp), GlobalHotKeys::Problem::NotGiven);

        if (!speakRegistered)
            return;
        // Reports arrive in order: once the second is here, the first would have been too.
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        service.press(idOf(Id::HideOrCallUp));
        service.press(idOf(Id::SpeakTime));
        QVERIFY(pressed.wait());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Id>(), Id::SpeakTime);
    }

    // The user takes a key from our shortcut in the desktop's settings, and gives it one again:
    // the portal tells, and what counts as registered follows without asking again.
    void keysChangedInTheDesktop()
    {
        StandIn service(kPortal, QStringLiteral("grant"));
        QTRY_VERIFY(service.isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QSignalSpy answered(&hotKeys, &GlobalHotKeys::registrationAnswered);

        service.changeTrigger(idOf(Id::HideOrCallUp), QString());
        QVERIFY(answered.wait());
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));

        service.changeTrigger(idOf(Id::HideOrCallUp), QStringLiteral("Ctrl+F5"));
        QVERIFY(answered.wait());
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        QCOMPARE(service.requests(),
                 requestsFor(kPortal, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
    }

    // The portal restarts (an update, a crash), and its sessions end with it: the keys are
    // unregistered until the new portal gives them in a session of its own.
    void portalRestart()
    {
        auto service = std::make_unique<StandIn>(kPortal, QStringLiteral("grant"));
        QTRY_VERIFY(service->isReady());
        GlobalHotKeys hotKeys(true, QDBusConnection::sessionBus());
        QVERIFY(registerAndWait(hotKeys, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QSignalSpy answered(&hotKeys, &GlobalHotKeys::registrationAnswered);

        service.reset();
        QVERIFY(answered.wait());
        QVERIFY(!hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(!hotKeys.isRegistered(Id::SpeakTime));

        answered.clear();
        service = std::make_unique<StandIn>(kPortal, QStringLiteral("grant"));
        QVERIFY(answered.wait(10000));
        QCOMPARE(service->requests(),
                 requestsFor(kPortal, HotKeyCode::kDefaultHide, HotKeyCode::kDefaultSpeak));
        QVERIFY(hotKeys.isRegistered(Id::HideOrCallUp));
        QVERIFY(hotKeys.isRegistered(Id::SpeakTime));
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        service->press(idOf(Id::SpeakTime));
        QVERIFY(pressed.wait());
        QCOMPARE(pressed.at(0).at(0).value<Id>(), Id::SpeakTime);
    }
};

QTEST_GUILESS_MAIN(TestDesktopHotKeys)
#include "tst_desktop_hot_keys.moc"
