#pragma once

#include "document/document.h"

#include <QMap>
#include <QObject>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;
class QUndoGroup;

// The main window's commands: its actions, and the menus and toolbar that show them. Built
// here, each with its text, keys and tip; the window connects them to what they do and says
// when they apply.
class WindowActions : public QObject
{
    Q_OBJECT

public:
    // Adds the menus to window's menu bar and the toolbar to window; undo and redo follow the
    // active stack of undoGroup.
    WindowActions(QMainWindow *window, QUndoGroup *undoGroup);

    QAction *helpAct;
    QAction *extandAct;
    QAction *openAct;
    QAction *printAct;
    QAction *saveAct;
    QAction *savePicturesAct;
    QAction *shrinkAct;
    QAction *zoominAct;
    QAction *zoomoutAct;
    QAction *magnifyAct;
    QAction *reduceAct;
    QAction *fitWidthAct;
    QAction *exitAct;
    QAction *twoColsAct;
    QAction *pageBreaksAct;
    QAction *pageNumbersAct;
    // Whether saved PDFs carry the words of their pictures as searchable text (checkable).
    QAction *textLayerAct;
    QAction *undoAct;
    QAction *redoAct;
    QAction *checkUpdatesAct;
    // Whether the update feed is asked at each start (checkable).
    QAction *updateAtStartAct;
    QAction *cancelAct;
    QAction *pasteAct;
    // The papers of File → Paper, one checkable action each.
    QMap<Pagination::Paper, QAction *> paperActs;

    QMenu *fileMenu;
    QMenu *recentMenu;
    QMenu *paperMenu;
    QMenu *editMenu;
    QMenu *helpMenu;
    QToolBar *mainToolBar;

    // Checks the entry of paper in File → Paper.
    void showPaper(Pagination::Paper paper);

private:
    void createActions(QMainWindow *window, QUndoGroup *undoGroup);
    void createMenus(QMainWindow *window);
    void createToolBars(QMainWindow *window);
    void addKeysToTips();
};
