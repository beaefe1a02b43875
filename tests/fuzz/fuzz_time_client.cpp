// What a time server sends back (RFC 868: four bytes, then it closes), from a server on the
// loopback that sends the input and closes. Four bytes are a time; anything else is a failure.

#include "fuzz_support.h"

#include "time_client.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

FUZZ_INITIALIZE

namespace {

QTcpServer& server()
{
    static QTcpServer listening;
    if (!listening.isListening() && !listening.listen(QHostAddress::LocalHost, 0))
        Fuzz::fail(QStringLiteral("no loopback port"));
    return listening;
}

constexpr qint64 kEra = Q_INT64_C(0x100000000);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer = Fuzz::bytesOf(data, size);
    QTcpServer& listening = server();
    QTcpSocket* served = nullptr;
    const auto serve = QObject::connect(&listening, &QTcpServer::newConnection, [&] {
        served = listening.nextPendingConnection();
        served->write(answer);
        served->disconnectFromHost();
    });

    TimeClient client;
    client.setPort(listening.serverPort());
    QEventLoop loop;
    std::optional<QDateTime> answered;
    bool failed = false;
    QObject::connect(&client, &TimeClient::answered, [&](const QDateTime& time) {
        answered = time;
        loop.quit();
    });
    QObject::connect(&client, &TimeClient::failed, [&] {
        failed = true;
        loop.quit();
    });
    client.query(QStringLiteral("127.0.0.1"));
    loop.exec();
    QObject::disconnect(serve);
    delete served;

    Fuzz::check(answered.has_value() != failed, QStringLiteral("answered and failed"));
    Fuzz::check(
        answered.has_value() == (answer.size() == 4),
        QStringLiteral("%1 bytes %2").arg(answer.size()).arg(answered ? "taken" : "refused"));
    if (answered) {
        // The moment read is the one sent, modulo the protocol's 2^32 seconds.
        const quint32 sent = qFromBigEndian<quint32>(answer.constData());
        const qint64 since1900 =
            QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).secsTo(*answered);
        Fuzz::check(since1900 >= 0 && since1900 < 2 * kEra && since1900 % kEra == sent,
                    QStringLiteral("%1 read as %2").arg(sent).arg(answered->toString(Qt::ISODate)));
        TimeSyncTexts::momentText(*answered);
        TimeSyncTexts::differenceText(*answered, QDateTime(QDate(2026, 12, 13), QTime(14, 0)));
    }
    return 0;
}
