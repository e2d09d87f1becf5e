#include "widgets/popup.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// The room a notice leaves on either side within its parent.
constexpr int sideRoom = 10;

// The rounded background: inset 5 pixels, corners of radius 10.
QPainterPath background(const QRect &rect)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect).adjusted(5, 5, -5, -5), 10, 10);
    return path;
}

} // namespace

PopUp::PopUp(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    animation.setTargetObject(this);
    animation.setPropertyName("popupOpacity");
    connect(&animation, &QAbstractAnimation::finished, this, &PopUp::hide);

    textLabel.setAlignment(Qt::AlignCenter);
    textLabel.setStyleSheet(QStringLiteral("QLabel { color : white; margin-top: 6px;margin-bottom: "
                                           "6px;margin-left: 10px;margin-right: 10px; }"));
    layout.addWidget(&textLabel, 0, 0);
    setLayout(&layout);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PopUp::hideAnimation);
    parent->installEventFilter(this);
}

bool PopUp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && isVisible()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QWidget::eventFilter(watched, event);
}

void PopUp::resizeEvent(QResizeEvent *event)
{
    // Outside the rounded background the notice is no window at all: without a compositing
    // window manager a translucent window's corners would show black.
    setMask(QRegion(background(rect()).toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

void PopUp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(QColor(60, 60, 60, 180)));
    painter.setPen(Qt::NoPen);
    painter.drawPath(background(rect()));
}

void PopUp::setPopupText(const QString &text)
{
    textLabel.setText(text);
    textLabel.setWordWrap(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    // Too wide for the parent: the text wraps, and the notice keeps within it.
    const int room = parentWidget()->width() - 2 * sideRoom;
    if (width() > room && room > 0) {
        textLabel.setWordWrap(true);
        setFixedSize(room, heightForWidth(room) > 0 ? heightForWidth(room) : height());
    }
}

void PopUp::place()
{
    const QRect area = parentWidget()->geometry();
    int x = int(area.x() + 0.5 * area.width() - (width() / 2));
    int y = int(area.y() + 0.5 * area.height() - (height() / 2));
    x = qMax(area.left(), qMin(x, area.right() + 1 - width()));
    y = qMax(area.top(), qMin(y, area.bottom() + 1 - height()));
    move(x, y);
}

void PopUp::show()
{
    setWindowOpacity(0.0);
    animation.setDuration(150);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);

    place();
    QWidget::show();

    animation.start();
    timer->start(3000);
}

void PopUp::hideAnimation()
{
    timer->stop();
    animation.setDuration(1000);
    animation.setStartValue(1.0);
    animation.setEndValue(0.0);
    animation.start();
}

void PopUp::hide()
{
    // The animation also finishes after a fade-in; only the end of a fade-out hides.
    if (getPopupOpacity() == 0.0f)
        QWidget::hide();
}

void PopUp::setPopupOpacity(float opacity)
{
    popupOpacity = opacity;
    setWindowOpacity(opacity);
}
