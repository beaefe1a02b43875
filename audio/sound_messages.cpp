/*
 * Frames sound messages for the pipe as a four-byte big-endian payload length followed by the
 * fields in QDataStream form, and cuts them out again on the reading side. The reader buffers
 * whatever bytes arrive and yields at most one whole message per next() call. Once a length is too
 * large or a payload does not parse exactly, it stays broken and yields nothing more.
 */
#include "sound_messages.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {
// Writer and reader must use the same stream version, or the fields decode differently.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
constexpr qsizetype kLengthBytes = sizeof(quint32);
} // namespace

QByteArray encodeSoundMessage(const SoundMessage& message)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << message.channel << message.serial << message.command << message.arguments << message.data;
    QByteArray framed(kLengthBytes, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), framed.data());
    return framed + payload;
}

void SoundMessageReader::append(const QByteArray& bytes)
{
    // Consumed bytes are dropped before new ones are added, so the buffer holds only unread data.
    m_buffer.remove(0, m_readFrom);
    m_readFrom = 0;
    m_buffer += bytes;
}

std::optional<SoundMessage> SoundMessageReader::next()
{
    if (m_broken || m_buffer.size() - m_readFrom < kLengthBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_readFrom);
    if (length > kMaxMessageBytes) {
        m_broken = true;
        return std::nullopt;
    }
    // A partial message stays buffered, and a later append() completes it.
    if (m_buffer.size() - m_readFrom - kLengthBytes < qsizetype(length))
        return std::nullopt;
    const QByteArray payload = m_buffer.mid(m_readFrom + kLengthBytes, length);
    m_readFrom += kLengthBytes + length;
    if (m_readFrom == m_buffer.size()) {
        m_buffer.clear();
        m_readFrom = 0;
    }

    SoundMessage message;
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    in >> message.channel >> message.serial >> message.command >> message.arguments >> message.data;
    // Leftover bytes also count as broken, because the payload must hold exactly these five
    // fields.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        m_broken = true;
        return std::nullopt;
    }
    return message;
}
