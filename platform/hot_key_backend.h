#pragma once

#include <QObject>
#include <QSet>

// One service of a Wayland desktop that gives the agent its two hot keys. The desktop answers
// later: registrationAnswered() follows each registerKeys(); until then isRegistered() tells
// the last answer for a key that stayed the same, false for a changed one.
class HotKeyBackend : public QObject
{
    Q_OBJECT
public:
    // The two keys, in the order registerKeys() takes them.
    enum Key
    {
        HideOrCallUp,
        SpeakTime,
    };
    Q_ENUM(Key)

    using QObject::QObject;

    // Asks for the two stored codes (HotKeyCode), giving up the keys asked for before.
    virtual void registerKeys(int hideOrCallUp, int speakTime) = 0;
    bool isRegistered(Key key) const { return m_granted.contains(key); }

    // The names the desktop knows the keys by.
    static QString actionName(Key key);
    static QString description(Key key);

signals:
    void pressed(HotKeyBackend::Key key);
    void registrationAnswered();

protected:
    // Takes the codes now asked for. Until the desktop answers, a key that stays the same is
    // taken to keep what it had, and a changed one to have nothing.
    void takeCodes(int hideOrCallUp, int speakTime);

    int m_codes[2] = {0, 0};
    // The keys the desktop gave by its last answer.
    QSet<Key> m_granted;
};
