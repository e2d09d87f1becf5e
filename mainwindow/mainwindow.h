#pragma once

#include "document/document.h"
#include "output/printing.h"

#include <QMainWindow>

class QAction;
class QGraphicsScene;
class QImage;
class QLabel;
class QMenu;
class QPainter;
class QPrinter;
class QSplitter;
class QToolBar;
class LeftView;
class MainView;
class PageItem;
class PopUp;
class PreviewItem;

// The program's only main window: presents its document, the page bands on the right and the
// output sheets on the left, and carries every user command to it.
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
    // Several pictures are joined into one long picture first (a screenshot series); one is
    // loaded as loadFile does.
    bool loadFiles(const QStringList &paths);
    void refitViews();
    // Window size, position and state from the last run, kept on the available screen.
    void restoreWindowState();
    // The open-dialog filters: the usual four formats first, then every format read, then all.
    static QStringList openFilters();
    // The file name to save as: ".pdf" added when the name has no suffix.
    static QString pdfFileName(const QString &chosen);
    // A print range of sheets kept to the sheets there are; false when none is left.
    static bool clampRange(int sheets, int &from, int &to);
    void buildSheets();
    void autoCutAll();
    void printPages(QPainter *painter, QPrinter *printer);
    // Writes the sheets of the current layout as an A4 PDF; false when the file could not be
    // written, in which case an existing file of that name is left untouched and error says why.
    bool exportPdf(const QString &fileName, QString *error = nullptr);

    // Reads a picture, or the first page of a PDF at 72 dpi; a null image when it cannot.
    static QImage readLongImage(const QString &path);
    // What a failed load tells the user.
    static QString loadFailureMessage();

    // Told after each printed sheet: sheets done, sheets to print.
    Printing::Progress printProgress;

    // The items presenting the document: bands top to bottom, sheets of a layout in order.
    const QList<PageItem *> &bandItems() const { return bands; }
    const QList<PreviewItem *> &sheetItems(Document::Layout layout) const;

    Document *document;

    QGraphicsScene *singleScene;
    QGraphicsScene *twoColScene;
    QGraphicsScene *mainScene;
    QGraphicsScene *currentLeftScene;
    MainView *mainView;
    LeftView *leftView;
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
    QAction *pageBreaksAct;
    QAction *undoAct;
    QAction *redoAct;
    QAction *checkUpdatesAct;
    QMenu *recentMenu;

    QToolBar *mainToolBar;
    QMenu *fileMenu;
    QMenu *editMenu;
    QMenu *helpMenu;
    PopUp *popUp;
    QString language;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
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
    void onPageBreaksToggled(bool on);
    void onCheckUpdatesClicked();

private:
    Document::Placement placement() const;
    void presentDocument();
    void showFileNames();
    void updateDocumentStatus();
    void addRecent(const QStringList &files);
    void fillRecentMenu();
    QString lastFolder() const;
    void onCutMoved(int band);
    void onLayoutChanged(Document::Layout layout);
    QGraphicsScene *sceneOf(Document::Layout layout) const;
    void createActions();
    void createMenus();
    void createToolBars();
    void showNotice(const QString &text);

    QList<PageItem *> bands;
    QList<PreviewItem *> singleSheets;
    QList<PreviewItem *> fourUpSheets;
    QLabel *documentStatus = nullptr;
};
