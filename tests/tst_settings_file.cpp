/*
 * Tests SettingsFile, which reads and writes an INI file stored in GB18030. Reads take a section,
 * key and fallback, or a SettingKey with its default, and parse text, numbers, flags and days.
 * Writes rewrite the whole file, keep its other lines and replace it by renaming a new file over
 * it. Each read goes back to the file, and shipped music defaults resolve against a programs
 * folder. For the concurrency test, main starts this same binary as writer processes, which are
 * told apart by environment variables.
 */
#include "settings_file.h"
#include "settings_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // This is the file most tests use in the shared temporary folder; init removes it before each
    // test so no test inherits another's contents.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }

    void writeRaw(const QByteArray& bytes)
    {
        QFile file(iniPath());
        // QVERIFY in a void helper returns only from the helper, so the calling test carries on
        // after recording a failed open.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray readRaw() const
    {
        QFile file(iniPath());
        // A file that cannot be opened reads as empty, so a missing file and an empty one compare
        // the same.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray gb18030(const QString& text)
    {
        // Encodes text the way the file is stored, so the tables can be written as readable
        // strings.
        QStringEncoder encode("GB18030");
        return encode(text);
    }

private slots:
    void init() { QFile::remove(iniPath()); }

    void readsEachKind_data()
    {
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");

        QTest::newRow("text present") << "[config]\nZhengDianBaoShi=2\n" << "text" << "3" << "2";
        QTest::newRow("text present but empty") << "[config]\nZhengDianBaoShi=\n" << "text" << "3" << "";
        QTest::newRow("text absent") << "[config]\nOther=2\n" << "text" << "3" << "3";
        QTest::newRow("section absent") << "[HotKey]\nZhengDianBaoShi=2\n" << "text" << "3" << "3";
        // Section and key names match regardless of case, and blanks around the name and the value
        // are trimmed.
        QTest::newRow("names ignore case, blanks trimmed")
            << "[CONFIG]\n  zhengdianbaoshi  =  4  \n" << "text" << "3" << "4";
        // When a key is repeated, the first entry is the one read.
        QTest::newRow("first of two entries counts")
            << "[config]\nZhengDianBaoShi=1\nZhengDianBaoShi=2\n" << "text" << "3" << "1";
        QTest::newRow("CRLF lines") << "[config]\r\nZhengDianBaoShi=2\r\n" << "text" << "3" << "2";
        QTest::newRow("comment is not an entry") << "[config]\n;ZhengDianBaoShi=2\n" << "text" << "3" << "3";
        // Backslashes are not treated as escape sequences on read, so the path comes back byte for
        // byte.
        QTest::newRow("Windows path kept literally")
            << "[config]\nZhengDianBaoShi=C:\\new\\sound\\a.mp3\n" << "text" << "3" << "C:\\new\\sound\\a.mp3";

        QTest::newRow("number decimal") << "[config]\nZhengDianBaoShi=16498\n" << "number" << "7" << "16498";
        QTest::newRow("number negative") << "[config]\nZhengDianBaoShi=-1\n" << "number" << "7" << "-1";
        // Hex is accepted with 0x or 0X: 0x4072 = 4×4096 + 7×16 + 2 = 16498.
        QTest::newRow("number hex") << "[config]\nZhengDianBaoShi=0x4072\n" << "number" << "7" << "16498";
        QTest::newRow("number hex upper X") << "[config]\nZhengDianBaoShi=0X4074\n" << "number" << "7" << "16500";
        QTest::newRow("number empty") << "[config]\nZhengDianBaoShi=\n" << "number" << "7" << "7";
        QTest::newRow("number letters") << "[config]\nZhengDianBaoShi=abc\n" << "number" << "7" << "7";
        QTest::newRow("number absent") << "" << "number" << "7" << "7";
        // 4294967296 is 2^32, which is outside int, so the fallback is returned instead of a
        // wrapped number.
        QTest::newRow("number beyond 32 bits") << "[config]\nZhengDianBaoShi=4294967296\n" << "number" << "7" << "7";

        QTest::newRow("flag 0") << "[config]\nZhengDianBaoShi=0\n" << "flag" << "1" << "0";
        // Any non-zero number reads as true.
        QTest::newRow("flag any non-zero") << "[config]\nZhengDianBaoShi=5\n" << "flag" << "0" << "1";
        QTest::newRow("flag empty takes default") << "[config]\nZhengDianBaoShi=\n" << "flag" << "1" << "1";

        QTest::newRow("day dashes") << "[config]\nZhengDianBaoShi=2011-4-3\n" << "day" << "2000-1-1" << "2011-4-3";
        QTest::newRow("day slashes from Windows") << "[config]\nZhengDianBaoShi=2011/04/03\n" << "day" << "2000-1-1" << "2011-4-3";
        QTest::newRow("day unparsable") << "[config]\nZhengDianBaoShi=3.4.2011\n" << "day" << "2000-1-1" << "2000-1-1";
        // A date that does not exist, such as 30 February, also falls back.
        QTest::newRow("day impossible") << "[config]\nZhengDianBaoShi=2011-2-30\n" << "day" << "2000-1-1" << "2000-1-1";
        QTest::newRow("day empty") << "[config]\nZhengDianBaoShi=\n" << "day" << "2000-1-1" << "2000-1-1";
    }

    void readsEachKind()
    {
        QFETCH(QString, fileText);
        QFETCH(QString, kind);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        writeRaw(gb18030(fileText));

        const SettingsFile settings(iniPath());
        const QString section = QStringLiteral("config");
        const QString key = QStringLiteral("ZhengDianBaoShi");
        QString actual;
        if (kind == QLatin1String("text")) {
            actual = settings.readText(section, key, fallback);
        } else if (kind == QLatin1String("number")) {
            actual = QString::number(settings.readNumber(section, key, fallback.toInt()));
        } else if (kind == QLatin1String("flag")) {
            actual = settings.readFlag(section, key, fallback == QLatin1String("1")) ? "1" : "0";
        } else {
            // The fallback carries a time of 9:30, but only its date part is compared.
            const QDateTime day = settings.readDay(section, key, QDateTime(QDate::fromString(fallback, "yyyy-M-d"), QTime(9, 30)));
            actual = day.toString(QStringLiteral("yyyy-M-d"));
        }
        QCOMPARE(actual, expected);
    }

    void missingFileReadsDefaultsAndIsCreatedByFirstWrite()
    {
        SettingsFile settings(iniPath());
        // No file exists yet, so each key yields its default; the music defaults are built on the
        // folder that holds config.ini, which here is m_dir.
        QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), QStringLiteral("3"));
        QCOMPARE(settings.readNumber(SettingKeys::kHideHotKey), 16498);
        QCOMPARE(settings.readNumber(SettingKeys::kSpeakHotKey), 16500);
        QVERIFY(settings.readFlag(SettingKeys::kShowClock));
        QCOMPARE(settings.readText(SettingKeys::workday(QStringLiteral("星期六"))), QStringLiteral("1"));
        QCOMPARE(settings.readText(SettingKeys::kAlarmMusic), m_dir.filePath(QStringLiteral("sound/爱的纪念.mp3")));
        QCOMPARE(settings.readText(SettingKeys::kCountdownMusic), m_dir.filePath(QStringLiteral("sound/爱的纪念.wma")));
        // Reading alone never creates the file.
        QVERIFY(!QFile::exists(iniPath()));

        settings.writeNumber(SettingKeys::kRingInterval, -1);
        // The first write creates a file that holds only that section and key, with plain \n line
        // ends.
        QCOMPARE(readRaw(), QByteArray("[config]\nNaoLingJianGe=-1\n"));
    }

    // Portable, config.ini lies beside the programs; installed, in the user's data folder while
    // the music ships in the programs' folder. Each row: a key whose default names a shipped
    // file or folder (or the reminder window's fallback music), and what an earlier version
    // saved for it, built on the data folder.
    void shippedDefaultsLieInTheProgramsFolder_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("key"); // empty: the fallback music
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<QString>("savedBefore");
        // Folder keys were saved with a trailing slash, while their shipped default has none.
        const struct
        {
            const SettingKey* key;
            QString shipped;
            QString savedBefore;
        } entries[] = {
            {&SettingKeys::kAlarmMusic, QStringLiteral("sound/爱的纪念.mp3"), QStringLiteral("sound/爱的纪念.mp3")},
            {&SettingKeys::kAlarmFolder, QStringLiteral("sound"), QStringLiteral("sound/")},
            {&SettingKeys::kCountdownMusic, QStringLiteral("sound/爱的纪念.wma"), QStringLiteral("sound/爱的纪念.wma")},
            {&SettingKeys::kCountdownFolder, QStringLiteral("sound"), QStringLiteral("sound/")},
            {nullptr, SettingKeys::kFallbackMusic, SettingKeys::kFallbackMusic},
        };
        for (const bool installed : {false, true}) {
            for (const auto& entry : entries) {
                // Rows are named section/key, the same form the test matches to find the key
                // again; the fallback music row has an empty key.
                const QString key = entry.key ? entry.key->section + QLatin1Char('/') + entry.key->key : QString();
                QTest::addRow("%s, %s", installed ? "installed" : "portable",
                              key.isEmpty() ? "fallback music" : qPrintable(key))
                    << installed << key << entry.shipped << entry.savedBefore;
            }
        }
    }

    void shippedDefaultsLieInTheProgramsFolder()
    {
        QFETCH(bool, installed);
        QFETCH(QString, key);
        QFETCH(QString, shipped);
        QFETCH(QString, savedBefore);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        // Portable rows put config.ini in the programs folder itself, so every data path there
        // equals the programs path; installed rows give config.ini a separate data folder.
        const QString data = installed ? dir.filePath(QStringLiteral("data")) : program;
        QVERIFY(QDir().mkpath(QDir(program).filePath(QStringLiteral("sound"))));
        QVERIFY(QDir().mkpath(data));
        // Creates the two shipped music files, empty, in the programs folder.
        for (const QString& name : {QStringLiteral("sound/爱的纪念.mp3"), QStringLiteral("sound/爱的纪念.wma")}) {
            QFile music(QDir(program).filePath(name));
            QVERIFY(music.open(QIODevice::WriteOnly));
        }
        // The second argument names the programs folder that shipped defaults are resolved
        // against.
        SettingsFile settings(QDir(data).filePath(QStringLiteral("config.ini")), program);
        const SettingKey* settingKey = nullptr;
        // Maps the row's name back to its SettingKey; the key stays null only for the fallback
        // music row.
        for (const SettingKey* candidate : {&SettingKeys::kAlarmMusic, &SettingKeys::kAlarmFolder,
                                            &SettingKeys::kCountdownMusic, &SettingKeys::kCountdownFolder}) {
            if (candidate->section + QLatin1Char('/') + candidate->key == key)
                settingKey = candidate;
        }
        // What the key reads, or the music the reminder window plays for a row that names value.
        const auto resolve = [&](const QString& value) {
            // The fallback music has no key to write, so shippedFile gives its default and
            // shippedInstead maps a saved path.
            if (!settingKey)
                return value.isEmpty() ? settings.shippedFile(SettingKeys::kFallbackMusic)
                                       : settings.shippedInstead(value);
            // A non-empty value is written and then read back, and each write replaces the
            // previous one for the same key.
            if (!value.isEmpty())
                settings.writeText(*settingKey, value);
            return settings.readText(*settingKey);
        };

        // With nothing saved, the default points into the programs folder.
        QCOMPARE(resolve(QString()), QDir(program).filePath(shipped));
        // Saved on the data folder by an earlier version: where nothing ships, once installed.
        QCOMPARE(resolve(QDir(data).filePath(savedBefore)), QDir(program).filePath(savedBefore));
        // The user's own choices stay as they are, found or not.
        QCOMPARE(resolve(QStringLiteral("/gone/爱的纪念.mp3")), QStringLiteral("/gone/爱的纪念.mp3"));
        QCOMPARE(resolve(QDir(data).filePath(QStringLiteral("sound/自己的.mp3"))),
                 QDir(data).filePath(QStringLiteral("sound/自己的.mp3")));
        QVERIFY(QDir().mkpath(QDir(data).filePath(QStringLiteral("sound"))));
        {
            // For folder rows, shipped is "sound", which the mkpath above has just made, so only
            // the music rows create an empty file here.
            QFile own(QDir(data).filePath(shipped));
            if (!own.exists())
                QVERIFY(own.open(QIODevice::WriteOnly));
        }
        // Once the data folder holds the file itself, the saved path is kept instead of being
        // mapped.
        QCOMPARE(resolve(QDir(data).filePath(savedBefore)), QDir(data).filePath(savedBefore));
    }

    void chineseIsStoredAsGb18030()
    {
        SettingsFile settings(iniPath());
        // The three-argument writeText takes a section, a key and a value.
        settings.writeText(QStringLiteral("Workday"), QStringLiteral("星期一"), QStringLiteral("1"));
        settings.writeText(SettingKeys::kAlarmText, QStringLiteral("该起床了，不然就迟到啦！"));
        // Sections appear in the order they were first written, separated by a blank line.
        QCOMPARE(readRaw(), gb18030(QStringLiteral("[Workday]\n星期一=1\n\n[NaoZhong]\nText=该起床了，不然就迟到啦！\n")));
        // 星 in GBK is D0 C7: a file written by the Windows program reads the same.
        QVERIFY(readRaw().contains(QByteArray::fromHex("d0c7c6dad2bb")));

        writeRaw(gb18030(QStringLiteral("[Workday]\n星期六=0\n")));
        // The bytes were replaced behind the object's back, yet the read sees them: reads go to
        // the file rather than to a copy held from before.
        QCOMPARE(settings.readText(SettingKeys::workday(QStringLiteral("星期六"))), QStringLiteral("0"));
    }

    void writeReplacesOnlyItsKey()
    {
        // The comment line, the untouched key and the hex value must all survive the rewrite.
        writeRaw("; kept\n[config]\nZhengDianBaoShi=1\nBaoShiZhouQi=2\n\n[HotKey]\nYinCang=0x4072\n");
        SettingsFile settings(iniPath());
        settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("4"));
        settings.writeNumber(SettingKeys::kClockLeft, 120);
        settings.writeNumber(SettingKeys::kSpeakHotKey, 16500);
        // Existing keys are replaced where they stand, new keys are appended at the end of their
        // section before its blank line, and numbers are written in decimal.
        QCOMPARE(readRaw(), QByteArray("; kept\n[config]\nZhengDianBaoShi=4\nBaoShiZhouQi=2\nleft=120\n\n"
                                       "[HotKey]\nYinCang=0x4072\nBaoShi=16500\n"));
    }

    void textRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("two lines") << QStringLiteral("第一行\n第二行");
        QTest::newRow("CRLF inside") << QStringLiteral("a\r\nb");
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"引号\" \\n 不是换行\\");
        QTest::newRow("surrounding blanks") << QStringLiteral("  空格  ");
        QTest::newRow("Windows path") << QStringLiteral("D:\\new\\爱的纪念.mp3");
        QTest::newRow("empty") << QString();
        // Each of these characters takes two bytes in GB18030, so the value is about 6000 bytes.
        QTest::newRow("longer than 2047 bytes") << QString(3000, QChar(0x95F9));
        // Characters outside GBK take four-byte GB18030 sequences and must still round-trip.
        QTest::newRow("outside GBK") << QStringLiteral("emoji 😀 and 𠀀");
    }

    void textRoundTrips()
    {
        QFETCH(QString, value);
        SettingsFile settings(iniPath());
        settings.writeText(SettingKeys::kAlarmText, value);
        // A second key written after the first checks that the first value does not spill into the
        // entries that follow it.
        settings.writeText(SettingKeys::kAlarmFolder, QStringLiteral("/after"));
        QCOMPARE(settings.readText(SettingKeys::kAlarmText), value);
        // A line break in a value must not break the entries around it.
        QCOMPARE(settings.readText(SettingKeys::kAlarmFolder), QStringLiteral("/after"));
        // The three newlines are the section header and the two entries, so both keys share one
        // section and no line break of the value is stored raw.
        QCOMPARE(readRaw().count('\n'), 3);
    }

    // Files a fuzzer made that a write once turned into files that read otherwise.
    void writeKeepsWhatTheFileSays_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("GB18030 that starts as a UTF-8 byte order mark once the CR is gone")
            << QByteArray("\r\xEF\xBB\xBF[");
        // 锘考 is EF BB BF BC in GB18030.
        QTest::newRow("old Mac line ends, 锘考 first")
            << gb18030(QStringLiteral("\r锘考=1\r[DaoJiShi]\rText=收菜了\r"));
    }

    void writeKeepsWhatTheFileSays()
    {
        QFETCH(QByteArray, file);
        writeRaw(file);
        SettingsFile settings(iniPath());
        // Read before any write, so the comparison shows that the rewrite changed nothing about
        // how the rest of the file parses.
        const QString before = settings.readText(SettingKeys::kCountdownText);
        settings.writeText(SettingKeys::kAlarmText, QStringLiteral("闹钟"));
        QCOMPARE(settings.readText(SettingKeys::kAlarmText), QStringLiteral("闹钟"));
        QCOMPARE(settings.readText(SettingKeys::kCountdownText), before);
    }

    void writeReplacesTheFileAtomically()
    {
        writeRaw("[config]\nZhengDianBaoShi=1\n");
        struct stat before{};
        // Keeps the inode of the file as it was first written.
        QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &before), 0);

        SettingsFile(iniPath()).writeText(SettingKeys::kAnnounceMode, QStringLiteral("2"));

        struct stat after{};
        QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &after), 0);
        // A new file renamed over the old one: a reader never sees a half-written file.
        QVERIFY(before.st_ino != after.st_ino);
        // Only config.ini remains, so no temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
    }

    void refusedWriteThrowsWithThePath()
    {
        // A plain file where the folder should be refuses the write even for root.
        QFile blocker(m_dir.filePath(QStringLiteral("not_a_folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path uses the plain file as a folder, so creating config.ini inside it has to fail.
        const QString path = m_dir.filePath(QStringLiteral("not_a_folder/config.ini"));
        SettingsFile settings(path);
        try {
            settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("1"));
            QFAIL("the write should have been refused");
        } catch (const SettingsWriteError& error) {
            // The error message names the refused path.
            QCOMPARE(error.message(), QStringLiteral("Unable to write to %1").arg(path));
        }
    }

    void unreadableFileIsAnErrorNotEmpty()
    {
        // A folder where the file should be: it exists, and no one can read it as a file.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("config.ini")));
        SettingsFile settings(iniPath());
        // A path that exists but cannot be read as a file throws, instead of reading as an empty
        // file with defaults.
        QVERIFY_THROWS_EXCEPTION(SettingsReadError, settings.readText(SettingKeys::kAnnounceMode));
        QVERIFY_THROWS_EXCEPTION(SettingsReadError, settings.readNumber(SettingKeys::kRingInterval));
        // The write stops at the read, before it could replace the file with a single key.
        QVERIFY_THROWS_EXCEPTION(SettingsReadError, settings.writeText(SettingKeys::kAnnounceMode, QStringLiteral("1")));
        // The folder is still there afterwards, and it is then removed.
        QVERIFY(QFileInfo(iniPath()).isDir());
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("config.ini")));
    }

    void absentFileReadsDefaults()
    {
        SettingsFile settings(iniPath());
        // Unlike the unreadable case, an absent file is no error: the key's defaultValue comes
        // back and no file is made.
        QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), SettingKeys::kAnnounceMode.defaultValue);
        QVERIFY(!QFile::exists(iniPath()));
    }

    // Two programs write different keys at once, each a whole read-modify-write of the file.
    void concurrentWritersLoseNoKey()
    {
        writeRaw(gb18030(QStringLiteral("[config]\nZhengDianBaoShi=2\n")));
        constexpr int kKeysEach = 150;
        QList<QProcess*> writers;
        for (const char* prefix : {"甲", "乙"}) {
            // Each writer is this same binary. SETTINGS_WRITER makes main run runWriter instead of
            // the tests, and the file and key count are passed alongside it. Each process is
            // parented to the test object.
            auto* writer = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SETTINGS_WRITER"), QString::fromUtf8(prefix));
            env.insert(QStringLiteral("SETTINGS_WRITER_FILE"), iniPath());
            env.insert(QStringLiteral("SETTINGS_WRITER_KEYS"), QString::number(kKeysEach));
            writer->setProcessEnvironment(env);
            // ForwardedChannels lets a writer's warnings appear in this test's output.
            writer->setProcessChannelMode(QProcess::ForwardedChannels);
            writers << writer;
        }
        // Both writers are started before waiting on either, so their writes can overlap.
        for (QProcess* writer : writers)
            writer->start(QCoreApplication::applicationFilePath(), {});
        for (QProcess* writer : writers) {
            // Each writer gets up to 60 seconds; a non-zero exit means it caught a settings error.
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }

        SettingsFile settings(iniPath());
        QStringList lost;
        for (const QString prefix : {QStringLiteral("甲"), QStringLiteral("乙")}) {
            for (int i = 0; i < kKeysEach; ++i) {
                const QString key = prefix + QString::number(i);
                if (settings.readText(QStringLiteral("Race"), key, QString()) != key)
                    lost << key;
            }
        }
        // All 2 × 150 keys must be present, so no key of either writer may be missing after the
        // race.
        QCOMPARE(lost, QStringList());
        // The key written before the race survives, and no .lock file is left behind.
        QCOMPARE(settings.readText(SettingKeys::kAnnounceMode), QStringLiteral("2"));
        QVERIFY(!QFile::exists(iniPath() + QStringLiteral(".lock")));
    }

    void dayIsWrittenWithoutTime()
    {
        SettingsFile settings(iniPath());
        settings.writeDay(QStringLiteral("config"), QStringLiteral("HaveUsed"),
                          QDateTime(QDate(2026, 12, 1), QTime(23, 59, 59)));
        // Only the date is written, without zero padding, and the time of day is dropped.
        QCOMPARE(readRaw(), QByteArray("[config]\nHaveUsed=2026-12-1\n"));
        // Read back, the day has a time of midnight.
        QCOMPARE(settings.readDay(QStringLiteral("config"), QStringLiteral("HaveUsed"), QDateTime()),
                 QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    }
};

// Started by the test itself as one of two concurrent writers.
int runWriter()
{
    // The prefix differs between the two writers, so their keys never collide.
    const QString prefix = qEnvironmentVariable("SETTINGS_WRITER");
    // An unset or non-numeric count reads as 0, and then nothing is written.
    const int keys = qEnvironmentVariableIntValue("SETTINGS_WRITER_KEYS");
    SettingsFile settings(qEnvironmentVariable("SETTINGS_WRITER_FILE"));
    try {
        // Each key is written with its own name as the value, which is what the parent checks
        // afterwards; each call is a full read-modify-write of the file.
        for (int i = 0; i < keys; ++i) {
            const QString key = prefix + QString::number(i);
            settings.writeText(QStringLiteral("Race"), key, key);
        }
    } catch (const SettingsError& error) {
        // Any settings error is reported as a warning and turned into exit code 1, which the
        // parent treats as failure.
        qWarning("%s", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

// A custom main replaces the test macro so that the same binary can also run as a writer process;
// the QCoreApplication is made first, for either mode.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("SETTINGS_WRITER"))
        return runWriter();
    TestSettingsFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings_file.moc"
