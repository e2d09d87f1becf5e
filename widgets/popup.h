#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

class QTimer;

// The transient notice: a dark rounded box centred over its parent that fades in, stays three
// seconds and fades out. It never takes the keyboard focus. It stays inside its parent: a text
// wider than the parent wraps, and the notice follows the parent when that moves (a window
// manager places a new window only once it shows).
class PopUp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float popupOpacity READ getPopupOpacity WRITE setPopupOpacity)

public:
    explicit PopUp(QWidget *parent);

    void setPopupOpacity(float opacity);
    float getPopupOpacity() const { return popupOpacity; }

public slots:
    void setPopupText(const QString &text);
    void show();

private slots:
    void hideAnimation();
    void hide();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centred over the parent, within it.
    void place();

    QLabel textLabel;
    QGridLayout layout;
    QPropertyAnimation animation;
    float popupOpacity = 0.0f;
    QTimer *timer;
};
