#include "x11_timed_frames.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QWindow>

#include <xcb/render.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xcb_renderutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
Q_LOGGING_CATEGORY(lcFrames, "yueshi.frames")

constexpr int kMaxPixmapSide = 32767;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* answer)
{
    return Reply<T>(answer, &std::free);
}

bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    return !reply(xcb_request_check(connection, cookie));
}

bool present(xcb_connection_t* connection, xcb_extension_t* extension)
{
    const xcb_query_extension_reply_t* answer = xcb_get_extension_data(connection, extension);
    return answer && answer->present;
}

// Depth 32 images go as QImage keeps ARGB32 in memory: four bytes a pixel, least significant
// first, rows padded to four bytes.
bool sharesQImageLayout(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == 32)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    return false;
}

uint32_t serverTimeCounter(xcb_connection_t* connection)
{
    const auto counters = reply(
        xcb_sync_list_system_counters_reply(connection, xcb_sync_list_system_counters(connection), nullptr));
    if (!counters)
        return 0;
    // Read by hand: libxcb's iterator pads each entry from the wrong start. An entry is the
    // counter (4 bytes), its resolution (8), the name's length (2) and the name, padded to 4.
    const auto* at = reinterpret_cast<const uint8_t*>(counters.get() + 1);
    const uint8_t* end = at + std::size_t(counters->length) * 4;
    for (uint32_t i = 0; i < counters->counters_len && at + 14 <= end; ++i) {
        uint32_t counter;
        uint16_t nameLength;
        std::memcpy(&counter, at, sizeof counter);
        std::memcpy(&nameLength, at + 12, sizeof nameLength);
        if (at + 14 + nameLength > end)
            break;
        if (QByteArray::fromRawData(reinterpret_cast<const char*>(at + 14), nameLength) == "SERVERTIME")
            return counter;
        at += (14 + nameLength + 3) & ~3;
    }
    return 0;
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

xcb_sync_int64_t int64(qint64 value)
{
    return {int32_t(value >> 32), uint32_t(value & 0xffffffffu)};
}
} // namespace

std::unique_ptr<X11TimedFrames> X11TimedFrames::create(const QWindow& window, const QList<Sprite>& sprites)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Pictures are in device pixels: a scaled window paints as any other.
    if (!x11 || !x11->connection() || sprites.isEmpty() || window.devicePixelRatio() != 1.0)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    if (!present(connection, &xcb_render_id) || !present(connection, &xcb_sync_id) || !sharesQImageLayout(connection))
        return nullptr;
    const auto sync = reply(xcb_sync_initialize_reply(
        connection, xcb_sync_initialize(connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
    const xcb_render_query_pict_formats_reply_t* formats = xcb_render_util_query_formats(connection);
    const auto windowId = xcb_window_t(window.winId());
    const auto attributes = reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windowId), nullptr));
    if (!sync || !formats || !attributes
        || !xcb_render_util_find_standard_format(formats, XCB_PICT_STANDARD_ARGB_32))
        return nullptr;
    const xcb_render_pictvisual_t* windowFormat = xcb_render_util_find_visual_format(formats, attributes->visual);
    if (!windowFormat)
        return nullptr;

    std::unique_ptr<X11TimedFrames> self(new X11TimedFrames);
    self->m_connection = connection;
    self->m_window = windowId;
    self->m_windowFormat = windowFormat->format;
    self->m_serverTime = serverTimeCounter(connection);
    self->m_size = window.size();
    int atlasWidth = 0;
    for (const Sprite& sprite : sprites) {
        self->m_atlasX << atlasWidth;
        self->m_spriteRects << QRect(sprite.at, sprite.image.size());
        atlasWidth += sprite.image.width();
    }
    if (!self->m_serverTime || self->m_size.isEmpty() || atlasWidth == 0 || atlasWidth > kMaxPixmapSide
        || self->m_size.width() > kMaxPixmapSide || self->m_size.height() > kMaxPixmapSide || !self->open(sprites))
        return nullptr;
    // A server of this machine counts its monotonic clock in milliseconds: then the plan of each
    // minute needs no answer from it, and neither the server nor the program wakes for one.
    const qint64 before = monotonicMs();
    const std::optional<qint64> server = self->queryServerClock();
    const qint64 after = monotonicMs();
    if (server) {
        constexpr qint64 wrap = qint64(1) << 32;
        const qint64 difference = *server - (before + after) / 2;
        const qint64 wraps = qint64(std::llround(double(difference) / double(wrap))) * wrap;
        // Read between the two readings here, a millisecond or two coarser.
        if (std::abs(difference - wraps) <= (after - before) / 2 + 5)
            self->m_serverLessMonotonic = wraps;
    }
    qCDebug(lcFrames) << "the server's clock" << (self->m_serverLessMonotonic ? "is this machine's" : "is asked");
    return self;
}

X11TimedFrames::~X11TimedFrames()
{
    cancel();
}

bool X11TimedFrames::isOpen() const
{
    return m_queue && !xcb_connection_has_error(m_queue);
}

bool X11TimedFrames::open(const QList<Sprite>& sprites)
{
    if (isOpen())
        return true;
    // A connection lost leaves the window's picture and the cancel counter on the program's:
    // dropped with it.
    cancel();
    if (sprites.size() != m_spriteRects.size())
        return false;
    // A connection of the frames' own, to the server of the program's: it may wait a minute
    // behind an Await without holding up anything else.
    m_queue = xcb_connect(nullptr, nullptr);
    const auto fail = [this] {
        cancel();
        return false;
    };
    if (xcb_connection_has_error(m_queue) || !present(m_queue, &xcb_render_id) || !present(m_queue, &xcb_sync_id))
        return fail();
    // The same server: the window is there.
    if (!reply(xcb_get_geometry_reply(m_queue, xcb_get_geometry(m_queue, m_window), nullptr)))
        return fail();
    const xcb_render_pictforminfo_t* argb =
        xcb_render_util_find_standard_format(xcb_render_util_query_formats(m_queue), XCB_PICT_STANDARD_ARGB_32);
    if (!argb)
        return fail();

    m_windowPicture = xcb_generate_id(m_connection);
    m_cancelCounter = xcb_generate_id(m_connection);
    if (!succeeded(m_connection, xcb_render_create_picture_checked(m_connection, m_windowPicture, m_window,
                                                                   m_windowFormat, 0, nullptr))
        || !succeeded(m_connection, xcb_sync_create_counter_checked(m_connection, m_cancelCounter, int64(0))))
        return fail();

    int atlasHeight = 0;
    for (const QRect& rect : std::as_const(m_spriteRects))
        atlasHeight = std::max(atlasHeight, rect.height());
    const QSize atlasSize(m_atlasX.last() + m_spriteRects.last().width(), atlasHeight);
    const auto pixmap = [&](uint32_t& id, QSize size) {
        id = xcb_generate_id(m_queue);
        return succeeded(m_queue, xcb_create_pixmap_checked(m_queue, 32, id, m_window, uint16_t(size.width()),
                                                            uint16_t(size.height())));
    };
    const auto picture = [&](uint32_t& id, uint32_t drawable) {
        id = xcb_generate_id(m_queue);
        return succeeded(m_queue, xcb_render_create_picture_checked(m_queue, id, drawable, argb->id, 0, nullptr));
    };
    if (!pixmap(m_groundPixmaps[0], m_size) || !pixmap(m_groundPixmaps[1], m_size)
        || !pixmap(m_scratchPixmap, m_size) || !pixmap(m_atlasPixmap, atlasSize))
        return fail();
    m_gc = xcb_generate_id(m_queue);
    m_groundGc = xcb_generate_id(m_connection);
    if (!succeeded(m_queue, xcb_create_gc_checked(m_queue, m_gc, m_atlasPixmap, 0, nullptr))
        || !succeeded(m_connection, xcb_create_gc_checked(m_connection, m_groundGc, m_groundPixmaps[0], 0, nullptr))
        || !picture(m_groundPictures[0], m_groundPixmaps[0]) || !picture(m_groundPictures[1], m_groundPixmaps[1])
        || !picture(m_scratchPicture, m_scratchPixmap) || !picture(m_atlasPicture, m_atlasPixmap))
        return fail();
    // Read at once: nothing waits on this connection yet.
    for (qsizetype i = 0; i < sprites.size(); ++i)
        putImage(m_queue, m_atlasPixmap, m_gc, sprites[i].image.copy(QRect(QPoint(), m_spriteRects[i].size())),
                 QPoint(m_atlasX[i], 0));
    xcb_flush(m_queue);
    m_queueReader = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_queue), QSocketNotifier::Read);
    connect(m_queueReader.get(), &QSocketNotifier::activated, this, &X11TimedFrames::readQueue);
    return true;
}

void X11TimedFrames::readQueue()
{
    // Nothing asked here has an answer: what comes is an error, or the connection's end.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_queue)) {
        if (event->response_type == 0) {
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            qCWarning(lcFrames, "XCB error: %d, sequence: %d, major code: %d, minor code: %d (the frames' connection)",
                      int(error->error_code), int(error->sequence), int(error->major_code), int(error->minor_code));
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_queue)) {
        // The end reads at once and for ever: watched no more.
        m_queueReader->setEnabled(false);
        emit connectionLost();
    }
}

void X11TimedFrames::cancel()
{
    m_queueReader.reset();
    if (!m_queue)
        return;
    // Made on the program's connection, so dropped at once though the queue waits: the frames
    // left behind have no window to paint, and the counter lets their Awaits through.
    if (m_windowPicture)
        xcb_render_free_picture(m_connection, m_windowPicture);
    if (m_cancelCounter) {
        xcb_sync_set_counter(m_connection, m_cancelCounter, int64(1));
        xcb_sync_destroy_counter(m_connection, m_cancelCounter);
    }
    if (m_groundGc)
        xcb_free_gc(m_connection, m_groundGc);
    xcb_flush(m_connection);
    // The server frees what the queue made when it closes.
    xcb_render_util_disconnect(m_queue);
    xcb_disconnect(m_queue);
    m_queue = nullptr;
    m_windowPicture = m_cancelCounter = m_groundGc = m_gc = 0;
    m_groundPixmaps[0] = m_groundPixmaps[1] = m_scratchPixmap = m_atlasPixmap = 0;
    m_groundPictures[0] = m_groundPictures[1] = m_scratchPicture = m_atlasPicture = 0;
}

std::optional<qint64> X11TimedFrames::queryServerClock() const
{
    const auto value = reply(
        xcb_sync_query_counter_reply(m_connection, xcb_sync_query_counter(m_connection, m_serverTime), nullptr));
    if (!value)
        return std::nullopt;
    return qint64(value->counter_value.hi) << 32 | value->counter_value.lo;
}

std::optional<qint64> X11TimedFrames::readServerClockAhead(qint64 wallNowMs) const
{
    if (m_serverLessMonotonic)
        return monotonicMs() + *m_serverLessMonotonic - wallNowMs;
    const std::optional<qint64> server = queryServerClock();
    if (!server)
        return std::nullopt;
    return *server - wallNowMs;
}

void X11TimedFrames::putImage(xcb_connection_t* connection, uint32_t pixmap, uint32_t gc, const QImage& image,
                              QPoint at)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto stride = uint32_t(pixels.bytesPerLine());
    // A large image goes in bands of rows that each fit in one request.
    const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4 - sizeof(xcb_put_image_request_t);
    const int bandRows = std::max(1, int(maxBytes / stride));
    for (int row = 0; row < pixels.height(); row += bandRows) {
        const int rows = std::min(bandRows, pixels.height() - row);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(pixels.width()), uint16_t(rows),
                      int16_t(at.x()), int16_t(at.y() + row), 0, 32, stride * uint32_t(rows),
                      pixels.constScanLine(row));
    }
}

void X11TimedFrames::setGround(int ground, const QImage& image)
{
    if (!isOpen() || (ground != 0 && ground != 1))
        return;
    putImage(m_connection, m_groundPixmaps[ground], m_groundGc, image.copy(QRect(QPoint(), m_size)), QPoint());
    xcb_flush(m_connection);
}

void X11TimedFrames::queueFrame(qint64 serverMs, int ground, QRect area, int sprite)
{
    area &= QRect(QPoint(), m_size);
    if (!isOpen() || (ground != 0 && ground != 1) || area.isEmpty() || sprite < 0 || sprite >= m_spriteRects.size())
        return;
    // Waits for the moment, or for a cancel. Never an event: nobody reads this connection.
    const xcb_sync_int64_t never = {INT32_MAX, UINT32_MAX};
    const xcb_sync_waitcondition_t conditions[] = {
        {{m_serverTime, XCB_SYNC_VALUETYPE_ABSOLUTE, int64(serverMs), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never},
        {{m_cancelCounter, XCB_SYNC_VALUETYPE_ABSOLUTE, int64(1), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never}};
    xcb_sync_await(m_queue, 2, conditions);

    const auto composite = [this](uint8_t op, uint32_t from, QPoint fromAt, uint32_t to, QRect rect) {
        xcb_render_composite(m_queue, op, from, XCB_NONE, to, int16_t(fromAt.x()), int16_t(fromAt.y()), 0, 0,
                             int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()));
    };
    // Put together apart and then copied whole: the window never shows the ground alone.
    composite(XCB_RENDER_PICT_OP_SRC, m_groundPictures[ground], area.topLeft(), m_scratchPicture, area);
    const QRect placed = m_spriteRects[sprite];
    const QRect drawn = placed & area;
    if (!drawn.isEmpty())
        composite(XCB_RENDER_PICT_OP_OVER, m_atlasPicture,
                  QPoint(m_atlasX[sprite], 0) + drawn.topLeft() - placed.topLeft(), m_scratchPicture, drawn);
    composite(XCB_RENDER_PICT_OP_SRC, m_scratchPicture, area.topLeft(), m_windowPicture, area);
}

void X11TimedFrames::submit()
{
    if (m_queue)
        xcb_flush(m_queue);
}
