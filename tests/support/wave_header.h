/*
 * Parses a RIFF WAVE byte array into its coding and length. readWaveHeader checks the RIFF/WAVE
 * tags and walks the chunks from byte 12. It takes the coding fields from "fmt ", a frame count
 * from "fact" and the byte length from "data", then works out the frames that WaveHeader::seconds
 * turns into a duration.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <optional>

// The coding and length of a RIFF WAVE file, from its chunks.
struct WaveHeader
{
    int formatTag = 0; // 1 PCM, 0x11 IMA ADPCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qint64 frames = 0;

    // Gives 0 while sampleRate is 0, so an unfilled header never divides by zero; 22050 frames at
    // 11025 Hz give 2.0.
    double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0; }
};

inline std::optional<WaveHeader> readWaveHeader(const QByteArray& file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(file.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(file.constData() + at);
    };
    WaveHeader header;
    std::optional<qint64> factFrames;
    qint64 dataBytes = -1;
    int blockAlign = 0;
    // Each chunk is an 8-byte head (a 4-byte id and a little-endian 32-bit size) followed by its
    // body; the loop ends when no whole head fits.
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        const qint64 size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= file.size()) {
            header.formatTag = u16(body);
            header.channels = u16(body + 2);
            header.sampleRate = int(u32(body + 4));
            blockAlign = u16(body + 12);
            header.bitsPerSample = u16(body + 14);
        } else if (id == "fact" && body + 4 <= file.size()) {
            factFrames = u32(body);
        } else if (id == "data") {
            // Clamped to the bytes present, so a cut file whose data size claims more counts only
            // what is there.
            dataBytes = std::min<qint64>(size, file.size() - body);
        }
        // An odd-sized body is followed by one pad byte: a 5-byte chunk at 12 moves on to
        // 12+8+5+1=26.
        at = body + size + (size & 1);
    }
    if (header.formatTag == 0 || dataBytes < 0)
        return std::nullopt;
    // A fact count wins; otherwise whole blocks are counted, so 4000 data bytes at blockAlign 4
    // give 1000 frames. With neither, frames stay 0.
    if (factFrames)
        header.frames = *factFrames;
    else if (blockAlign > 0)
        header.frames = dataBytes / blockAlign;
    return header;
}
