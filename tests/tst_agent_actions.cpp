/*
 * Tests AgentActions' shutdown question: the text its box shows for each plan period, whether the
 * countdown keeps counting after each answer, and what follows when the count runs out while the
 * question is still open. The temporary folder, fake player, AudioChannel and FakePowerOff live
 * for the whole run. init builds a fresh SettingsFile, ReminderWindow and AgentActions over them,
 * and cleanup destroys the actions before the reminder window they were built from. The box keeps
 * every text it shows, so tests compare them, and setNextAnswer picks the button a box returns.
 */
#include "agent_actions.h"
#include "audio_channel.h"
#include "open_message_box.h"
#include "reminder_window.h"
#include "settings_file.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace PlanTexts;

namespace {
// Answers each request later, as the system does once its prompt is answered.
class FakePowerOff final : public PowerOff
{
public:
    Answer answer = Answer::Refused;
    int requests = 0;

    void request() override
    {
        ++requests;
        // The answer comes on a later event-loop turn, not inside request, so the caller meets a
        // delayed reply; the string is the reason sent along with it.
        QTimer::singleShot(0, this, [this] { emit answered(answer, QStringLiteral("拒绝")); });
    }
    // Reports nothing outstanding even between a request and its answer.
    bool isPending() const override { return false; }
};
} // namespace

class TestAgentActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeSoundPlayer m_music;
    AudioChannel m_clips;
    FakePowerOff m_powerOff;

    std::unique_ptr<SettingsFile> m_settings;
    std::unique_ptr<ReminderWindow> m_reminder;
    std::unique_ptr<AgentActions> m_actions;

private slots:
    void init()
    {
        // Reset by hand because m_powerOff outlives each test, and
        // countRunsOutBeneathTheOpenQuestion expects exactly one request.
        m_powerOff.requests = 0;
        m_settings = std::make_unique<SettingsFile>(m_dir.filePath(QStringLiteral("config.ini")));
        m_reminder = std::make_unique<ReminderWindow>(m_music, *m_settings, [] { return -1; }, QString());
        m_actions = std::make_unique<AgentActions>(*m_reminder, m_clips, m_powerOff);
        m_actions->messageBox().keepShownTexts();
    }

    void cleanup()
    {
        // Torn down in reverse order of building, since the actions were made from the reminder
        // window.
        m_actions.reset();
        m_reminder.reset();
    }

    void questionByPeriod_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("counting");
        const QString once = QStringLiteral("您的电脑将在45秒之后关机。\n按‘确定’继续执行，按‘取消’取消关机。");
        const QString recurring = QStringLiteral("您的电脑将在45秒之后关机。\n按‘是的’继续执行，按‘取消’取消关机。");
        // A one-off plan asks with 确定 and accepts Ok; recurring periods ask with 是的 and accept
        // Yes. Ok or Yes leaves the count running, while Cancel or a closed window (NoButton)
        // stops it.
        QTest::newRow("once, OK") << kOnce << QMessageBox::Ok << once << true;
        QTest::newRow("once, cancelled") << kOnce << QMessageBox::Cancel << once << false;
        QTest::newRow("weekly, yes") << kWeekly << QMessageBox::Yes << recurring << true;
        QTest::newRow("work days, cancelled") << kWorkday << QMessageBox::Cancel << recurring << false;
        QTest::newRow("daily, window closed") << kDaily << QMessageBox::NoButton << recurring << false;
    }

    void questionByPeriod()
    {
        QFETCH(QString, period);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, text);
        QFETCH(bool, counting);
        m_actions->messageBox().setNextAnswer(answer);
        m_actions->startShutdown(45, QStringLiteral("45"), period);
        QCOMPARE(m_actions->messageBox().shownTexts(), QStringList{text});
        QCOMPARE(m_actions->shutdownCountdown().isCounting(), counting);
    }

    // The count runs on while the question waits. A refused power-off leaves the agent running
    // with a report; one not answered in time is no refusal: it may still come.
    void countRunsOutBeneathTheOpenQuestion_data()
    {
        QTest::addColumn<PowerOff::Answer>("answer");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("refused") << PowerOff::Answer::Refused << QStringList{QStringLiteral("无法关机：拒绝")};
        QTest::newRow("no answer in time") << PowerOff::Answer::NoAnswer << QStringList();
    }

    void countRunsOutBeneathTheOpenQuestion()
    {
        QFETCH(PowerOff::Answer, answer);
        QFETCH(QStringList, reports);
        m_powerOff.answer = answer;
        QTimer closer;
        bool questionWasOpen = false;
        // Runs every 50 ms but acts only once power-off was requested: it closes whatever box is
        // open, first setting Ok for a report box that may follow.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (m_powerOff.requests == 0)
                return;
            if (QWidget* question = openMessageBox()) {
                questionWasOpen = true;
                m_actions->messageBox().setNextAnswer(QMessageBox::Ok); // a report, if any
                question->close();
            }
        });
        closer.start(50);
        // Longer than the chime, so the question is up when the count runs out.
        m_actions->startShutdown(3, QStringLiteral("3"), kOnce);
        // By the time startShutdown returns, the 3-second count has run out beneath the question
        // and requested power-off once.
        QCOMPARE(m_powerOff.requests, 1);
        QVERIFY(questionWasOpen);
        // Awaited, because the report follows the fake's later answer: a refusal adds the 无法关机
        // text with its reason, while NoAnswer adds nothing.
        QTRY_COMPARE(m_actions->messageBox().shownTexts(),
                     QStringList{QStringLiteral("您的电脑将在3秒之后关机。\n按‘确定’继续执行，按‘取消’取消关机。")} + reports);
    }
};

QTEST_MAIN(TestAgentActions)
#include "tst_agent_actions.moc"
