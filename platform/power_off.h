#pragma once

#include <QObject>
#include <QString>

// Asks the system to power the computer off. The answer comes later: the desktop may ask for
// authorisation first (other users logged in), and the caller's event loop runs meanwhile.
class PowerOff : public QObject
{
    Q_OBJECT
public:
    enum class Answer {
        Taken,
        Refused,
        // No answer in time: the request may still be granted, so it is no refusal.
        NoAnswer,
    };
    Q_ENUM(Answer)

    using QObject::QObject;

    // One request at a time: while one is pending, another is not sent.
    virtual void request() = 0;
    virtual bool isPending() const = 0;

signals:
    // `refusal` says why, for Refused.
    void answered(PowerOff::Answer answer, const QString& refusal);
};

// Through systemd-logind on the system bus: PowerOff, interactive.
class LogindPowerOff final : public PowerOff
{
    Q_OBJECT
public:
    // Long enough for someone to answer an authorisation prompt.
    static constexpr int kAuthorisationWaitMs = 120000;

    explicit LogindPowerOff(int answerWaitMs = kAuthorisationWaitMs, QObject* parent = nullptr);
    void request() override;
    bool isPending() const override { return m_pending; }

private:
    void answer(Answer answer, const QString& refusal);

    int m_answerWaitMs;
    bool m_pending = false;
};
