#pragma once

#include <QMainWindow>
#include <QPixmap>

#include <functional>

class QAction;
class QGraphicsScene;
class QImage;
class QMenu;
class QPainter;
class QPrinter;
class QSplitter;
class QToolBar;
class LeftView;
class MainView;
class PageItem;
class PopUp;

// The program's only main window: the page bands on the right, the output sheets on the left,
// and every user command.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    void setLanguage(const QString &code) { language = code; }
    QString getLanguage() const { return language; }
    void setAutoPage(bool on) { autoPage = on; }
    bool getAutoPage() const { return autoPage; }

    // Loads and paginates a picture or the first page of a PDF. On failure the notice names
    // the problem and the document on screen stays as it was; returns whether it loaded.
    bool loadFile(const QString &path);
    void refitViews();
    void buildSheets(PageItem *firstBand);
    void autoCutAll();
    void printPages(QPainter *painter, QPrinter *printer);
    // Writes the sheets of the current layout as an A4 PDF; false when the file could not be
    // written, in which case an existing file of that name is left untouched.
    bool exportPdf(const QString &fileName);

    // Reads a picture, or the first page of a PDF at 72 dpi; a null image when it cannot.
    static QImage readLongImage(const QString &path);
    // What a failed load tells the user.
    static QString loadFailureMessage();

    // Told after each printed sheet: sheets done, sheets to print.
    std::function<void(int, int)> printProgress;

    QGraphicsScene *singleScene;
    QGraphicsScene *twoColScene;
    QGraphicsScene *mainScene;
    QGraphicsScene *currentLeftScene;
    MainView *mainView;
    LeftView *leftView;
    QPixmap longImage;
    QSplitter *splitter;
    bool autoPage;

    QAction *helpAct;
    QAction *extandAct;
    QAction *openAct;
    QAction *printAct;
    QAction *saveAct;
    QAction *shrinkAct;
    QAction *zoominAct;
    QAction *zoomoutAct;
    QAction *exitAct;
    QAction *twoColsAct;

    QToolBar *mainToolBar;
    QMenu *fileMenu;
    QMenu *editMenu;
    QMenu *helpMenu;
    PopUp *popUp;
    QString language;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void onOpenClicked();
    void onResizeClicked();
    void onPrintClicked();
    void onHelpClicked();
    void onExtandClicked();
    void onSaveClicked();
    void onShrinkClicked();
    void onZoominClicked();
    void onZoomoutClicked();
    void onExitClicked();
    void onAutoCutClicked();
    void onTwoColsClicked();

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void showNotice(const QString &text);
};
