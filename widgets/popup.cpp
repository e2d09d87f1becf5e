#include "widgets/popup.h"

#include <QPainter>
#include <QTimer>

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
}

void PopUp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect roundedRect;
    roundedRect.setX(rect().x() + 5);
    roundedRect.setY(rect().y() + 5);
    roundedRect.setWidth(rect().width() - 10);
    roundedRect.setHeight(rect().height() - 10);
    painter.setBrush(QBrush(QColor(60, 60, 60, 180)));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(roundedRect, 10, 10);
}

void PopUp::setPopupText(const QString &text)
{
    textLabel.setText(text);
    adjustSize();
}

void PopUp::show()
{
    setWindowOpacity(0.0);
    animation.setDuration(150);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);

    const QRect area = parentWidget()->geometry();
    const int x = int(area.x() + 0.5 * area.width() - (width() / 2));
    const int y = int(area.y() + 0.5 * area.height() - (height() / 2));
    setGeometry(x, y, width(), height());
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
