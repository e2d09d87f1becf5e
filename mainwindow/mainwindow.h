#pragma once

#include "document/document.h"
#include "output/outputjob.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class DocumentLoader;
class LeftView;
class MainView;
class PageItem;
class PopUp;
class PreviewItem;
class QAction;
class QGraphicsScene;
class QImage;
class QLabel;
class QMimeData;
class QPrinter;
class QPushButton;
class QSplitter;
class QUndoGroup;
class WindowActions;

// The program's only main window: presents its document, the page bands on the right and the
// output sheets on the left, and carries every user command to it. Its commands are in
// WindowActions, its dialogs in OutputDialogs, and saving and printing run as OutputJobs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    // A save or print still running is cancelled and waited for: no partial file stays.
    ~MainWindow() override;

    void setLanguage(const QString &code) { language = code; }
    void setAutoPage(bool on) { autoPage = on; }
    // Whether the update check at start is on, and how Help → Check at start stores a change
    // (false with an error text when it cannot).
    using StoreSwitch = std::function<bool(bool on, QString *error)>;
    void setUpdateCheck(bool on, StoreSwitch store);
    // Whether saves read the pictures' text in languages (File → Searchable text), and how a
    // change of the switch is stored.
    void setTextLayer(bool on, const QString &languages, StoreSwitch store);

    // Loads and paginates a picture or the first page of a PDF, off the GUI thread: the bands
    // show as their rows arrive, and loadFinished() tells the end. On failure the notice names
    // the problem and the document on screen stays as it was; so it does when the load is
    // cancelled (Esc, the Cancel button) or another load begins.
    void loadFile(const QString &path);
    // Several pictures are joined into one long picture first (a screenshot series); one is
    // loaded as loadFile does.
    void loadFiles(const QStringList &paths, bool stitch = true);
    // Makes picture the document, named title (a pasted or dropped picture has no file).
    void loadPicture(const QImage &picture, const QString &title);
    // Opens what a drop or the clipboard carries: local files as the open dialog does, or a
    // picture itself. False when it carries neither.
    bool openMimeData(const QMimeData *data);

    // Whether a load, a save or a print is running; edits wait for its end.
    bool isBusy() const;
    // Stops the running load, save or print.
    void cancelJob();
    // Saves as the Save command does once its dialog is answered: a job on the document as it
    // is now, with its pages counted in the status bar; saveFinished() tells the end.
    void saveAs(const QString &fileName);
    // Writes the document as numbered pictures named after pattern, as a job (picturesaving).
    void savePicturesAs(const QString &pattern, const PictureExport::Options &options);
    // Prints as the Print command does once its dialog is answered; printFinished() tells the
    // end.
    void startPrint(const std::shared_ptr<QPrinter> &printer);
    // The save or print running now; null when none.
    OutputJob *runningJob() const { return job; }
    // Whether the document has edits that are not saved (the title's '*').
    bool hasUnsavedEdits() const;

    void refitViews();
    // Window size, position and state from the last run, kept on the available screen.
    void restoreWindowState();

    // What the window shows, for tools and tests to look at.
    Document *document() const { return doc; }
    const WindowActions &actions() const { return *acts; }
    MainView *mainView() const { return mainViewWidget; }
    LeftView *leftView() const { return leftViewWidget; }
    QSplitter *splitter() const { return splitterWidget; }
    QGraphicsScene *mainScene() const { return bandScene; }
    QGraphicsScene *singleScene() const { return singleSheetScene; }
    QGraphicsScene *twoColScene() const { return fourUpSheetScene; }
    // The scene of the sheets of the layout shown.
    QGraphicsScene *currentLeftScene() const;
    PopUp *popUp() const { return notice; }
    // The items presenting the document: bands top to bottom, sheets of a layout in order.
    const QList<PageItem *> &bandItems() const { return bands; }
    const QList<PreviewItem *> &sheetItems(Pagination::Layout layout) const;

signals:
    void loadFinished(bool loaded);
    void saveFinished(bool written);
    void printFinished(bool printed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Notices the window system destroying the window outright (X11).
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void onOpenClicked();
    void onPrintClicked();
    void onHelpClicked();
    void onExtandClicked();
    void onSaveClicked();
    void onSavePicturesClicked();
    void onShrinkClicked();
    void onZoominClicked();
    void onZoomoutClicked();
    void onExitClicked();
    void onTwoColsClicked();
    void onPageBreaksToggled(bool on);
    void onCheckUpdatesClicked();
    void onUpdateAtStartToggled(bool on);
    void onTextLayerToggled(bool on);
    void onPasteClicked();
    void onPaperChosen(Pagination::Paper paper);

private:
    // Asks the running save or print to stop, and says so until it has.
    void stopJob();
    void connectActions();
    Pagination::Placement placement() const;
    // Shows doc in the scenes, anew; the document being loaded shows as its bands arrive.
    void presentDocument(Document *shownDocument);
    void appendItems(int first, int count);
    void connectDocument(Document *connected);
    void onLoadStarted();
    void onLoadFinished(bool loaded);
    void cancelLoad();
    // Runs open, which replaces the document, once unsaved edits are saved or given up; not
    // at all when the user cancels.
    void replaceDocument(const std::function<void()> &open);
    // Asks whether to save unsaved edits first: QMessageBox::Save (the default), Discard or
    // Cancel.
    int askToSave(const QString &title, const QString &question);
    void takeDocument(Document *loaded);
    // Runs a save or print job: its pages counted in the status bar, the document still.
    // Runs started, its progress in the status bar as "text：第 N / M 页": the pages done, or
    // with ahead the page being worked on (reading a page's text takes a while).
    void startJob(OutputJob *started, const QString &text, bool ahead = false);
    void onJobFinished(OutputJob::Outcome outcome);
    // What the status bar says while a close waits for the running job, in short and (its
    // tooltip) in full.
    QString closingNote() const;
    QString closingTip() const;
    // Says text in the status bar, and again whenever the bar has nothing else to say (a
    // hovered entry's tip gone, a timed message over).
    void showResting(const QString &text);
    void setBusy(const QString &text);
    void updateActions();
    void showFileNames();
    void updateDocumentStatus();
    void addRecent(const QStringList &files);
    void fillRecentMenu();
    // The folder remembered, else the picture's own, else home.
    QString lastFolder(const QString &remembered) const;
    void onCutMoved(int band);
    // Scrolls the sheet list to the sheet the band view is on: that of the cut with the
    // keyboard, else of the band in the view's middle.
    void showSheetOfBandView();
    void onLayoutChanged(Pagination::Layout layout);
    QGraphicsScene *sceneOf(Pagination::Layout layout) const;
    // What the user must know of a failure: shown as a notice and kept in the status bar.
    void reportError(const QString &text);
    // Tells the user something worth hearing: in the status bar, and to a screen reader.
    void announce(const QString &text);

    QUndoGroup *undoGroup;
    Document *doc;
    WindowActions *acts = nullptr;
    QGraphicsScene *singleSheetScene;
    QGraphicsScene *fourUpSheetScene;
    QGraphicsScene *bandScene;
    MainView *mainViewWidget;
    LeftView *leftViewWidget;
    QSplitter *splitterWidget;
    PopUp *notice;
    bool autoPage = true;
    QString language;
    // Stores a menu switch's new state; one that cannot be stored goes back, and the window
    // says why (failure, then the reason).
    void storeSwitch(QAction *action, const StoreSwitch &store, bool on, const QString &failure);
    StoreSwitch storeUpdateCheck;
    StoreSwitch storeTextLayer;
    QString textLanguages;

    // The document the scenes show: the loaded one, or the one a load is filling.
    Document *shown = nullptr;
    DocumentLoader *loader = nullptr;
    OutputJob *job = nullptr;
    // Close once the running job ends (a close asked while it ran).
    bool closeAfterJob = false;
    // The job was asked to stop: the status bar says so until it has.
    bool stoppingJob = false;
    // The window system destroyed the window: nothing can be shown or asked any more, and the
    // window closes as soon as the job under way (if any) has ended.
    bool windowGone = false;
    QPushButton *cancelButton = nullptr;
    // What to do once the save asked for before it succeeds (open another picture, quit).
    std::function<void()> pendingOpen;
    QList<PageItem *> bands;
    QList<PreviewItem *> singleSheets;
    QList<PreviewItem *> fourUpSheets;
    QLabel *documentStatus = nullptr;
    // What the status bar says when it has nothing else to: 就绪, or what the job is doing.
    QString restingMessage;
    QLabel *zoomStatus = nullptr;
};
