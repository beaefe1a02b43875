#include "clear_placement.h"

#include <QTest>

// A screen of 1280 × 800 with a panel of 24 at the top; a window of 414 × 251 (the reminder's).
class TestClearPlacement : public QObject
{
    Q_OBJECT

    const QRect m_area{0, 24, 1280, 776};
    const QSize m_size{414, 251};
    QPoint centred() const { return m_area.center() - QRect(QPoint(), m_size).center(); }

private slots:
    void place_data()
    {
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QPoint>("expected");
        const QPoint centre = centred();
        QTest::newRow("nothing else shown") << QList<QRect>{} << centre;
        QTest::newRow("a window elsewhere") << QList<QRect>{{0, 24, 300, 200}} << centre;
        // A box of 300 × 140 at the centre: the nearest free place is above or below it.
        const QRect box(490, 342, 300, 140);
        QTest::newRow("a box at the centre")
            << QList<QRect>{box} << QPoint(centre.x(), box.top() - ClearPlacement::kGap - m_size.height());
        // A box of 300 × 140 to the left of the centre, as a window manager may put it.
        const QRect leftBox(280, 342, 300, 140);
        QTest::newRow("a box left of the centre")
            << QList<QRect>{leftBox} << QPoint(leftBox.right() + 1 + ClearPlacement::kGap, centre.y());
        // The missed-plans list, 620 × 300, at the centre leaves no place large enough: the
        // corner that covers least of it (none of its buttons at the bottom right).
        QTest::newRow("the missed-plans list at the centre, no place free")
            << QList<QRect>{{330, 262, 620, 300}} << m_area.topLeft();
        QTest::newRow("the whole screen taken: the centre") << QList<QRect>{{0, 0, 1280, 800}} << centre;
    }

    void place()
    {
        QFETCH(QList<QRect>, taken);
        QFETCH(QPoint, expected);
        const QPoint corner = ClearPlacement::place(m_area, m_size, centred(), taken);
        QCOMPARE(corner, expected);
        QVERIFY(m_area.contains(QRect(corner, m_size)));
    }
};

QTEST_GUILESS_MAIN(TestClearPlacement)
#include "tst_clear_placement.moc"
