#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

// The agent's two system-wide hot keys: passive key grabs on the X root window. A key that
// another program holds is simply unavailable. Without an X11 display (Wayland, offscreen)
// nothing is grabbed and nothing is ever emitted.
class GlobalHotKeys : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class Id
    {
        HideOrCallUp = 1,
        SpeakTime = 2,
    };
    Q_ENUM(Id)

    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Grabs the two stored codes (HotKeyCode), releasing the earlier grabs first.
    void registerKeys(int hideOrCallUp, int speakTime);
    // Whether the key is grabbed now: false without X11, for a code that is not a hot key,
    // a key this keyboard does not have, or a chord another program holds.
    bool isRegistered(Id id) const;

signals:
    void pressed(GlobalHotKeys::Id id);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    class X11Grabs;
    std::unique_ptr<X11Grabs> m_x11;
};
