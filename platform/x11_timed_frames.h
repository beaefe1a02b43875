#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <optional>

class QWindow;
struct xcb_connection_t;

// Frames of a window shown by the X server at moments to come, so that the program need not wake
// for each one. A frame is a part of the window painted from pictures kept on the server: one of
// two grounds (each as large as the window, replaced now and then) with one of a set of sprites
// over it. The frames wait on the server, each behind a SYNC Await on its SERVERTIME counter, on
// a connection of their own so that nothing else the program asks of the server waits with them.
// The server reads no further from a connection that waits: only the frames' few bytes go there,
// and the grounds go through the program's own connection.
class X11TimedFrames : public QObject
{
    Q_OBJECT
public:
    struct Sprite
    {
        QImage image; // premultiplied ARGB
        QPoint at;    // in the window
    };

    // Null unless the window is on an X server with RENDER and SYNC whose images are laid out
    // as QImage lays out its own; the caller then paints as any window does.
    static std::unique_ptr<X11TimedFrames> create(const QWindow& window, const QList<Sprite>& sprites);
    ~X11TimedFrames() override;
    X11TimedFrames(const X11TimedFrames&) = delete;
    X11TimedFrames& operator=(const X11TimedFrames&) = delete;

    // The server's clock less the caller's wall clock, read now: what turns the caller's moments
    // into the server's. It moves when the wall clock is set, and across a suspend, where the
    // server's clock stands still. Told by this machine's monotonic clock where that is the
    // server's (a server of this machine), else asked of the server (one round trip). None when
    // the server does not answer.
    std::optional<qint64> readServerClockAhead(qint64 wallNowMs) const;

    // Replaces ground 0 or 1 now: frames waiting that use it show the new one.
    void setGround(int ground, const QImage& image);
    // At the server's moment `serverMs`, the ground within `area` with sprite `sprite` over it,
    // put together apart and shown all at once.
    void queueFrame(qint64 serverMs, int ground, QRect area, int sprite);
    // Sends what was queued.
    void submit();
    // Drops every frame still waiting: none of them reaches the window any more.
    void cancel();
    // Makes the queue anew after a cancel or the loss of its connection, with the sprites given
    // at the start (the same ones, painted again: none is kept here); false when the server
    // refuses, and the window must then paint itself.
    bool open(const QList<Sprite>& sprites);
    // Whether frames queued now reach the window: the queue is made and its connection holds.
    bool isOpen() const;

signals:
    // The queue's connection broke (the server closed it, or it failed): the frames waiting
    // are gone, and nothing queued reaches the window until it is opened again.
    void connectionLost();

public:
    QRect spriteRect(int sprite) const { return m_spriteRects.value(sprite); }
    QSize size() const { return m_size; }

private:
    X11TimedFrames() = default;
    void readQueue();
    std::optional<qint64> queryServerClock() const;
    static void putImage(xcb_connection_t* connection, uint32_t pixmap, uint32_t gc, const QImage& image, QPoint at);

    // The program's own connection (Qt's): the window's picture and the cancel counter are
    // made there, so that they can be dropped while the queue's connection waits; and the
    // grounds are sent there.
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_windowFormat = 0;
    uint32_t m_serverTime = 0; // the SERVERTIME counter
    // SERVERTIME less this machine's monotonic clock, when the server counts that clock (as
    // X.Org's servers do); the difference is its 32-bit wraps, counted apart.
    std::optional<qint64> m_serverLessMonotonic;
    QSize m_size;
    QList<QRect> m_spriteRects; // in the window
    QList<int> m_atlasX;        // where each sprite lies in the atlas

    // One queue, made afresh after each cancel.
    xcb_connection_t* m_queue = nullptr;
    // Read only for the server's errors, and for the connection's end.
    std::unique_ptr<QSocketNotifier> m_queueReader;
    uint32_t m_windowPicture = 0; // on m_connection
    uint32_t m_cancelCounter = 0; // on m_connection
    uint32_t m_groundGc = 0;      // on m_connection
    uint32_t m_gc = 0;
    uint32_t m_groundPixmaps[2] = {};
    uint32_t m_scratchPixmap = 0; // where a frame is put together before it is shown
    uint32_t m_atlasPixmap = 0;   // the sprites side by side
    uint32_t m_groundPictures[2] = {};
    uint32_t m_scratchPicture = 0;
    uint32_t m_atlasPicture = 0;
};
