#pragma once

#include "document/document.h"
#include "output/printing.h"

#include <QFutureWatcher>
#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>

class DocumentLoader;
class QAction;
class QMimeData;
class QPushButton;
class QUndoGroup;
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

    // Loads and paginates a picture or the first page of a PDF, off the GUI thread: the bands
    // show as their rows arrive, and loadFinished() tells the end. On failure the notice names
    // the problem and the document on screen stays as it was; so it does when the load is
    // cancelled (Esc, the Cancel button) or another load begins.
    void loadFile(const QString &path);
    // Several pictures are joined into one long picture first (a screenshot series); one is
    // loaded as loadFile does.
    void loadFiles(const QStringList &paths, bool stitch = true);
    // Whether a load, a save or a print is running; edits wait for its end.
    bool isBusy() const { return loader || job; }
    // Stops the running load, save or print.
    void cancelJob();
    // Opens what a drop or the clipboard carries: local files as the open dialog does, or a
    // picture itself. False when it carries neither.
    bool openMimeData(const QMimeData *data);
    // Makes picture the document, named title (a pasted or dropped picture has no file).
    void loadPicture(const QImage &picture, const QString &title);
    void refitViews();
    // Window size, position and state from the last run, kept on the available screen.
    void restoreWindowState();
    // The open-dialog filters: the usual four formats first, then every format read, then all.
    static QStringList openFilters();
    // The file name to save as: ".pdf" added unless the name already ends in it.
    static QString pdfFileName(const QString &chosen);
    // A print range of sheets kept to the sheets there are; false when none is left.
    static bool clampRange(int sheets, int &from, int &to);
    void autoCutAll();
    void printPages(QPainter *painter, QPrinter *printer);
    // Writes the sheets of the current layout as an A4 PDF, here and now; false when the file
    // could not be written, in which case an existing file of that name is left untouched and
    // error says why. Save runs the same off the GUI thread (saveAs).
    bool exportPdf(const QString &fileName, QString *error = nullptr);
    // Saves as the Save command does once its dialog is answered: a job off the GUI thread,
    // with its pages counted in the status bar; saveFinished() tells the end.
    void saveAs(const QString &fileName);
    // Prints as the Print command does once its dialog is answered: a job off the GUI thread;
    // printFinished() tells the end.
    void startPrint(const std::shared_ptr<QPrinter> &printer);

    // Reads a picture, or the first page of a PDF at 72 dpi; a null image when it cannot.
    static QImage readLongImage(const QString &path);
    // What a failed load tells the user.
    static QString loadFailureMessage();

    // Told after each printed sheet: sheets done, sheets to print.
    Printing::Progress printProgress;
    // Where the document's undo stacks meet: the undo and redo actions follow the shown one.
    QUndoGroup *undoGroup;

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
    QAction *magnifyAct;
    QAction *reduceAct;
    QAction *fitWidthAct;
    QAction *exitAct;
    QAction *twoColsAct;
    QAction *pageBreaksAct;
    QAction *undoAct;
    QAction *redoAct;
    QAction *checkUpdatesAct;
    QAction *cancelAct;
    QAction *pasteAct;
    QMenu *recentMenu;
    QMenu *paperMenu;

    QToolBar *mainToolBar;
    QMenu *fileMenu;
    QMenu *editMenu;
    QMenu *helpMenu;
    PopUp *popUp;
    QString language;

signals:
    void loadFinished(bool loaded);
    void saveFinished(bool written);
    void printFinished(bool printed);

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
    void onPasteClicked();
    void onPaperChosen(Document::Paper paper);

private:
    Document::Placement placement() const;
    // Shows doc in the scenes, anew; the document being loaded shows as its bands arrive.
    void presentDocument(Document *doc);
    void appendItems(int first, int count);
    void connectDocument(Document *doc);
    void onLoadStarted();
    void onLoadFinished(bool loaded);
    void cancelLoad();
    // Runs open, which replaces the document, once edits by hand are saved or given up.
    void replaceDocument(const std::function<void()> &open);
    void takeDocument(Document *doc);
    // A job that writes the pages off the GUI thread: its pages counted in the status bar.
    void startJob(
            const QString &text,
            const std::function<bool(const std::atomic_bool &, const Printing::Progress &)> &work,
            const std::function<void(bool, bool)> &done);
    void setBusy(const QString &text);
    void updateActions();
    void showFileNames();
    void updateDocumentStatus();
    void addRecent(const QStringList &files);
    void fillRecentMenu();
    // The folder remembered under key, else the picture's own, else home.
    QString lastFolder(const QString &key) const;
    void onCutMoved(int band);
    void onLayoutChanged(Document::Layout layout);
    QGraphicsScene *sceneOf(Document::Layout layout) const;
    void createActions();
    void createMenus();
    void createToolBars();
    void showNotice(const QString &text);

    // The document the scenes show: the loaded one, or the one a load is filling.
    Document *shown = nullptr;
    DocumentLoader *loader = nullptr;
    QFutureWatcher<bool> *job = nullptr;
    std::shared_ptr<std::atomic_bool> jobCancel;
    QPushButton *cancelButton = nullptr;
    // What to open once the save asked for before it succeeds.
    std::function<void()> pendingOpen;
    QList<PageItem *> bands;
    QList<PreviewItem *> singleSheets;
    QList<PreviewItem *> fourUpSheets;
    QLabel *documentStatus = nullptr;
    QLabel *zoomStatus = nullptr;
};
