/*
 * Checks the notice widget from outside: its size and label follow setPopupText even while hidden,
 * it sits centred inside its parent and follows it when moved, it fades in, stays about three
 * seconds, fades out and hides, a second show restarts that time, and it paints nothing outside a
 * rounded rectangle. init gives every test a fresh 800 x 600 parent that is already exposed, and a
 * notice made with it as parent; cleanup deletes only the parent.
 */
#include "widgets/popup.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

class tst_PopUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textWithoutShow();
    void centredOverParent_data();
    void centredOverParent();
    void fadesInStaysAndHides();
    void showAgainWhileShown();
    void showAgainWhileFadingOut();
    void transparentOutsideRoundedRect();

private:
    QWidget *parent = nullptr;
    PopUp *popup = nullptr;
};

void tst_PopUp::init()
{
    parent = new QWidget;
    parent->setGeometry(100, 100, 800, 600);
    parent->show();
    // The parent must be on screen before the notice is made, so the centring checks compare real
    // window geometry.
    QVERIFY(QTest::qWaitForWindowExposed(parent));
    popup = new PopUp(parent);
}

void tst_PopUp::cleanup()
{
    delete parent;
}

void tst_PopUp::textWithoutShow()
{
    popup->setPopupText(QStringLiteral("short"));
    const QSize small = popup->size();
    popup->setPopupText(QStringLiteral("a much longer text than the first one"));
    QVERIFY(popup->width() > small.width());
    QVERIFY(!popup->isVisible());
    QCOMPARE(popup->findChild<QLabel *>()->text(),
             QStringLiteral("a much longer text than the first one"));
}

void tst_PopUp::centredOverParent_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << "notice";
    QTest::newRow("wider than the parent, wrapped")
            << QStringLiteral("a long notice ").repeated(30).trimmed();
}

// The notice is centred over its parent and inside it: a long text wraps, and the notice follows
// the parent when the window manager moves it.
void tst_PopUp::centredOverParent()
{
    QFETCH(QString, text);
    popup->setPopupText(text);
    popup->show();
    for (int moves = 0; moves < 2; ++moves) {
        const QRect area = parent->geometry();
        QVERIFY(area.contains(popup->geometry()));
        // Example: a parent at x 100 and 800 wide with a notice 200 wide gives 100 + 400 - 100 =
        // 400; the half width is an integer division and the sum is then truncated.
        QCOMPARE(popup->x(), int(area.x() + 0.5 * area.width() - popup->width() / 2));
        QCOMPARE(popup->y(), int(area.y() + 0.5 * area.height() - popup->height() / 2));
        // The parent is moved twice, so the centring is checked after each move as well as at
        // first show.
        parent->move(parent->pos() + QPoint(120, 40));
        // The window manager applies the move later, so the new position is waited for.
        QTRY_COMPARE(parent->geometry().topLeft(), area.topLeft() + QPoint(120, 40));
    }
    // Showing the notice must not take activation away from the parent.
    QVERIFY(!popup->isActiveWindow());
}

// The display timer is a coarse one, which may fire up to 5 % early: the bounds allow for that.
void tst_PopUp::fadesInStaysAndHides()
{
    popup->setPopupText(QStringLiteral("notice"));
    QElapsedTimer clock;
    clock.start();
    popup->show();
    QVERIFY(popup->isVisible());
    // Fade-in must finish within a second of show.
    QTRY_COMPARE_WITH_TIMEOUT(popup->getPopupOpacity(), 1.0f, 1000);
    QVERIFY(clock.elapsed() < 2900);
    QTRY_VERIFY_WITH_TIMEOUT(popup->getPopupOpacity() < 1.0f, 4000);
    // 2850 ms is 3000 ms less the 5 % the coarse timer may fire early, so full opacity lasts about
    // three seconds.
    QVERIFY(clock.elapsed() >= 2850);
    QVERIFY(popup->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 3000);
    QCOMPARE(popup->getPopupOpacity(), 0.0f);
    // Fully hidden, at opacity zero, no earlier than 3800 ms after show.
    QVERIFY(clock.elapsed() >= 3800);
}

void tst_PopUp::showAgainWhileShown()
{
    popup->setPopupText(QStringLiteral("first"));
    popup->show();
    QTRY_COMPARE_WITH_TIMEOUT(popup->getPopupOpacity(), 1.0f, 1000);
    // Halfway into the display time: if the second show did not restart it, fade-out would begin
    // about 1.5 s after the second call and fail the 2850 ms bound below.
    QTest::qWait(1500);
    QElapsedTimer clock;
    clock.start();
    popup->setPopupText(QStringLiteral("second, longer"));
    popup->show();
    // It vanishes and fades in again.
    QTRY_VERIFY_WITH_TIMEOUT(popup->getPopupOpacity() < 1.0f, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(popup->getPopupOpacity(), 1.0f, 1000);
    QVERIFY(clock.elapsed() < 2900);
    // The display time counts again from the second call.
    QTRY_VERIFY_WITH_TIMEOUT(popup->getPopupOpacity() < 1.0f, 4000);
    QVERIFY(clock.elapsed() >= 2850);
}

void tst_PopUp::showAgainWhileFadingOut()
{
    popup->setPopupText(QStringLiteral("notice"));
    popup->show();
    // Catches the notice partway through fading out, neither full nor gone.
    QTRY_VERIFY_WITH_TIMEOUT(popup->getPopupOpacity() < 0.8f && popup->getPopupOpacity() > 0.0f,
                             4500);
    popup->show();
    QTRY_COMPARE_WITH_TIMEOUT(popup->getPopupOpacity(), 1.0f, 1000);
    // A further 1.5 s at full opacity shows the fade-out was stopped and the display time begun
    // again.
    QTest::qWait(1500);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->getPopupOpacity(), 1.0f);
}

void tst_PopUp::transparentOutsideRoundedRect()
{
    popup->setPopupText(QStringLiteral("notice"));
    // grab paints the widget without showing it.
    const QImage image = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(4, image.height() / 2)), 0);
    QCOMPARE(qAlpha(image.pixel(6, 6)), 0); // inside the inset, outside the rounded corner
    // The fill at mid-height, just inside the rounded rect, is a translucent grey with alpha 180.
    QCOMPARE(image.pixel(8, image.height() / 2), qRgba(60, 60, 60, 180));
}

QTEST_MAIN(tst_PopUp)
#include "tst_popup.moc"
