#pragma once

#include <QGraphicsView>

// The left-hand view: the output sheets, their width filling a fixed share of the view.
class LeftView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit LeftView(QWidget *parent = nullptr);

    void fitToWidth(double width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
