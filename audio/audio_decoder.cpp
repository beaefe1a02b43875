/*
 * Decodes one audio stream into interleaved float samples at the requested rate and channel count.
 * It reads the file through QFile and gives FFmpeg a custom IO context with callbacks onto it,
 * then picks the best audio stream. read() hands out samples from m_pending and calls decodeMore
 * when that buffer is empty. decodeMore drives FFmpeg's send and receive loop until convert has
 * added samples; at the end of input it flushes the decoder and then the resampler. m_inputDone
 * records that the flush packet was sent, and m_drained that no more samples can come.
 */
#include "audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Corrupt files can make a decoder reject packet after packet; give up rather than spin.
constexpr int kMaxConsecutiveErrors = 64;

void quietFfmpeg()
{
    // The log level is process-wide, and call_once sets it a single time even when decoders are
    // created on several threads.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// FFmpeg's read callback: both the end of the file and a QFile read error come back as
// AVERROR_EOF.
int readPacket(void* opaque, uint8_t* buf, int size)
{
    auto* file = static_cast<QFile*>(opaque);
    const qint64 n = file->read(reinterpret_cast<char*>(buf), size);
    if (n <= 0)
        return AVERROR_EOF;
    return static_cast<int>(n);
}

// FFmpeg's seek callback. AVSEEK_FORCE is masked off first, and AVSEEK_SIZE asks for the size
// without moving. The result is the new position, or -1.
int64_t seekFile(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<QFile*>(opaque);
    qint64 base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return file->size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = file->pos();
        break;
    case SEEK_END:
        base = file->size();
        break;
    default:
        return -1;
    }
    return file->seek(base + offset) ? file->pos() : -1;
}

// Opens only a regular file (or a Qt resource) for reading. A FIFO would wait for a writer
// and a device may never end or may act on being opened, so neither is opened for playing.
bool openRegularFile(QFile& file, const QString& name)
{
    file.setFileName(name);
    // A resource has no path that stat can see, so QFile opens it directly.
    if (name.startsWith(u':'))
        return file.open(QIODevice::ReadOnly);
    const QByteArray path = QFile::encodeName(name);
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Without blocking, and checked again once open: the name may have changed meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // O_NONBLOCK is cleared after the descriptor is checked, so reads block as usual. On any
    // failure the descriptor is closed here, because QFile never took ownership of it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

void AudioDecoder::Free::operator()(AVFormatContext* p) const
{
    avformat_close_input(&p);
}
void AudioDecoder::Free::operator()(AVCodecContext* p) const
{
    avcodec_free_context(&p);
}
void AudioDecoder::Free::operator()(AVIOContext* p) const
{
    // The IO buffer is freed through the context's own field before the context itself is freed.
    av_freep(&p->buffer);
    avio_context_free(&p);
}
void AudioDecoder::Free::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}
void AudioDecoder::Free::operator()(AVFrame* p) const
{
    av_frame_free(&p);
}
void AudioDecoder::Free::operator()(SwrContext* p) const
{
    swr_free(&p);
}

AudioDecoder::AudioDecoder()
{
    quietFfmpeg();
}

// The format context refers to the IO context, so it must go first.
AudioDecoder::~AudioDecoder()
{
    m_format.reset();
    m_io.reset();
}

bool AudioDecoder::open(const QString& name, int sampleRate, int channels)
{
    m_rate = sampleRate;
    // The channel count is clamped: 6 becomes 2, and 0 becomes 1.
    m_channels = std::clamp(channels, 1, 2);
    // An empty file is refused before FFmpeg sees it.
    if (!openRegularFile(m_file, name) || m_file.size() == 0)
        return false;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    // Write flag 0 makes the context read-only. A sequential device gets no seek callback, so
    // FFmpeg does not try to seek it.
    m_io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &m_file, readPacket, nullptr,
                                  m_file.isSequential() ? nullptr : seekFile));
    // If the context could not be made, the buffer is still owned here and must be freed here.
    if (!m_io) {
        av_free(buffer);
        return false;
    }

    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return false;
    // With pb set before avformat_open_input, FFmpeg reads through this IO context instead of
    // opening the name itself.
    format->pb = m_io.get();
    // The name only hints the format by its extension; all reading goes through m_io.
    if (avformat_open_input(&format, QFile::encodeName(name).constData(), nullptr, nullptr) < 0)
        return false; // avformat_open_input frees the context on failure
    m_format.reset(format);
    // From here on, m_format owns the context, so every later early return leaves it to the
    // destructor.
    if (avformat_find_stream_info(format, nullptr) < 0)
        return false;

    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return false;
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec ||
        avcodec_parameters_to_context(m_codec.get(), format->streams[m_stream]->codecpar) < 0 ||
        avcodec_open2(m_codec.get(), codec, nullptr) < 0)
        return false;

    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_packet || !m_frame)
        return false;
    // Success needs decoded samples; they stay in m_pending for the first read().
    return decodeMore();
}

qsizetype AudioDecoder::read(float* out, qsizetype frames)
{
    qsizetype done = 0;
    while (done < frames) {
        // Counts whole frames left: with 10 floats pending, m_pendingPos at 4 and 2 channels, 3
        // frames remain.
        const size_t available = (m_pending.size() - m_pendingPos) / m_channels;
        if (available == 0) {
            // The buffer is emptied before more is decoded, so it never holds samples that have
            // already been read.
            m_pending.clear();
            m_pendingPos = 0;
            if (!decodeMore())
                break;
            continue;
        }
        // A short read happens only when decodeMore finds nothing more, which ends the loop.
        const size_t n = std::min<size_t>(available, frames - done);
        std::memcpy(out + done * m_channels, m_pending.data() + m_pendingPos,
                    n * m_channels * sizeof(float));
        m_pendingPos += n * m_channels;
        done += static_cast<qsizetype>(n);
    }
    return done;
}

// Decodes until some samples are pending; false at the end of the stream.
bool AudioDecoder::decodeMore()
{
    if (!m_codec)
        return false;
    // Progress is judged by growth of m_pending, because a frame can convert into zero output
    // samples while the resampler buffers them.
    const size_t before = m_pending.size();
    int errors = 0;
    while (!m_drained && m_pending.size() == before) {
        const int got = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (got == 0) {
            // Each frame is unreferenced once converted; a failed conversion ends decoding for
            // good.
            const bool ok = convert(m_frame.get());
            av_frame_unref(m_frame.get());
            if (!ok)
                m_drained = true;
            continue;
        }
        // After the decoder's end, whatever the resampler still holds is flushed out.
        if (got == AVERROR_EOF) {
            flushResampler();
            m_drained = true;
            break;
        }
        // `errors` counts failures within one call to decodeMore; a 65th failure in the same call
        // ends decoding.
        if (got != AVERROR(EAGAIN)) {
            if (++errors > kMaxConsecutiveErrors)
                m_drained = true;
            continue;
        }
        if (m_inputDone) { // a decoder that wants input after the final flush
            m_drained = true;
            break;
        }
        // At the end of input, a null packet flushes the decoder; the loop then receives its last
        // frames until AVERROR_EOF.
        if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
            avcodec_send_packet(m_codec.get(), nullptr);
            m_inputDone = true;
            continue;
        }
        // Packets from other streams are only unreferenced.
        if (m_packet->stream_index == m_stream &&
            avcodec_send_packet(m_codec.get(), m_packet.get()) < 0 &&
            ++errors > kMaxConsecutiveErrors)
            m_drained = true;
        av_packet_unref(m_packet.get());
    }
    return m_pending.size() > before;
}

bool AudioDecoder::convert(const AVFrame* frame)
{
    // The resampler is built from the first frame's layout, sample format and rate, and is kept
    // for every later frame.
    if (!m_resampler) {
        AVChannelLayout in{};
        // An unspecified or invalid layout is replaced by the default layout for its channel
        // count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            av_channel_layout_check(&frame->ch_layout) == 0)
            av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, m_channels);
        SwrContext* swr = nullptr;
        const int made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, m_rate, &in,
                                             static_cast<AVSampleFormat>(frame->format),
                                             frame->sample_rate, 0, nullptr);
        m_resampler.reset(swr);
        // Mono goes to both sides at full level, not the -3 dB of a centre speaker.
        if (made == 0 && in.nb_channels == 1 && m_channels == 2) {
            const double bothSides[2] = {1.0, 1.0};
            swr_set_matrix(swr, bothSides, 1);
        }
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (made < 0 || swr_init(swr) < 0) {
            m_resampler.reset();
            return false;
        }
    }
    // The buffer grows by the upper bound and is then trimmed to what came out: for stereo, a
    // capacity of 1024 reserves 2048 floats, and if n is 1000, 2000 are kept.
    const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (capacity <= 0)
        return true;
    const size_t start = m_pending.size();
    m_pending.resize(start + size_t(capacity) * m_channels);
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + start);
    const int n = swr_convert(m_resampler.get(), &out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    m_pending.resize(start + size_t(std::max(n, 0)) * m_channels);
    // A negative n trims away everything added and reports failure.
    return n >= 0;
}

void AudioDecoder::flushResampler()
{
    if (!m_resampler)
        return;
    // Zero input samples ask how much the resampler still holds; converting with null input drains
    // it.
    const int capacity = swr_get_out_samples(m_resampler.get(), 0);
    if (capacity <= 0)
        return;
    const size_t start = m_pending.size();
    m_pending.resize(start + size_t(capacity) * m_channels);
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + start);
    const int n = swr_convert(m_resampler.get(), &out, capacity, nullptr, 0);
    m_pending.resize(start + size_t(std::max(n, 0)) * m_channels);
}
