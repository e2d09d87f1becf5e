/*
 * Presents the two graphics views to screen readers: the band view (MainView) as a list of its
 * cuts, each a slider, and the sheet view (LeftView) as a list of its sheets. The factory,
 * installed once by install(), makes a ViewAccessible for either class. That list creates an
 * ItemAccessible for an index only when one is asked for, keeps its registry id in a hash and
 * reuses it later. Items hold only the view and an index and read the bands or sheets on every
 * call, so an index beyond the current count reads as invalid. Setting a cut's value goes through
 * PageItem::moveCut, the same undoable edit a drag makes.
 */
#include "views/viewaccessibility.h"

#include "views/leftview.h"
#include "views/mainview.h"
#include "views/pageitem.h"
#include "views/previewitem.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace {

// How many items a view lists: the band view its cuts (one under every band but the last), the
// sheet view its sheets.
int itemCount(const QGraphicsView *view)
{
    if (auto *bandView = qobject_cast<const MainView *>(view))
        return qMax(0, int(bandView->bands().size()) - 1);
    if (auto *sheetView = qobject_cast<const LeftView *>(view))
        return sheetView->sheets().size();
    return 0;
}

// One item of a view: a cut of the band view, or a sheet of the sheet view, by its place. It
// reads the view as it is now, so it stays right as bands come and go.
class ItemAccessible : public QAccessibleInterface,
                       public QAccessibleValueInterface,
                       public QAccessibleActionInterface
{
public:
    ItemAccessible(QGraphicsView *view, int index)
        : view(view)
        , index(index)
    { }

    // The QPointer turns null once the view is destroyed; a cut index stays valid only while there
    // are at least index + 2 bands.
    bool isValid() const override { return view && index < count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view ? view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(view);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QAccessible::Role role() const override
    {
        // cut() is null for any item of the sheet view, so the role follows the view.
        return cut() ? QAccessible::Slider : QAccessible::ListItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = cut() != nullptr;
        if (auto *bandView = qobject_cast<MainView *>(view.data()))
            state.focused = bandView->hasFocus() && bandView->focusedCut() == index;
        state.invisible = !isValid();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return QString();
        if (PageItem *band = cut()) {
            if (kind == QAccessible::Name)
                return QCoreApplication::translate("ViewAccessibility", "分割线 %1").arg(index + 1);
            if (kind == QAccessible::Value)
                return QCoreApplication::translate("ViewAccessibility", "第 %1 行")
                        .arg(qRound(band->sourceRect().bottom()));
            if (kind == QAccessible::Description)
                return QCoreApplication::translate("ViewAccessibility",
                                                   "用上下键移动，Page Up / Page Down 移动一大步");
            return QString();
        }
        const PreviewItem *item = sheet();
        if (kind == QAccessible::Name)
            return QCoreApplication::translate("ViewAccessibility", "第 %1 页")
                    .arg(item->index() + 1);
        if (kind == QAccessible::Description || kind == QAccessible::Value) {
            const QRectF rows = item->rows();
            // Shown counted from 1: rows with top 0 and bottom 200 read as 1–200.
            return QCoreApplication::translate("ViewAccessibility", "第 %1–%2 行")
                    .arg(qRound(rows.top()) + 1)
                    .arg(qRound(rows.bottom()));
        }
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        QRectF scene;
        if (PageItem *band = cut())
            scene = band->mapRectToScene(band->cutRect());
        else
            scene = sheet()->mapRectToScene(sheet()->boundingRect());
        // mapFromScene gives viewport coordinates, so the viewport, not the view, maps them to the
        // screen.
        const QRect local = view->mapFromScene(scene).boundingRect();
        return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Sheets offer neither a value nor an action; only cuts do.
        if (type == QAccessible::ValueInterface && cut())
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::ActionInterface && cut())
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // A cut takes the keyboard as Tab gives it (a screen reader's "grab focus").
    QStringList actionNames() const override
    {
        return cut() ? QStringList{setFocusAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        auto *bandView = qobject_cast<MainView *>(view.data());
        if (name != setFocusAction() || !bandView || !cut())
            return;
        // The window and view take focus first, so the key presses that follow reach the view.
        bandView->activateWindow();
        bandView->setFocus(Qt::OtherFocusReason);
        bandView->setFocusedCut(index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return QStringList(); }

    // The cut's row: setting it moves the cut as an exact drag would, within its window.
    QVariant currentValue() const override
    {
        PageItem *band = cut();
        return band ? QVariant(band->sourceRect().bottom()) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (PageItem *band = cut(); band && view->isInteractive())
            band->moveCut(value.toDouble() - band->sourceRect().bottom(), false);
    }
    QVariant maximumValue() const override { return limit(0.6); }
    QVariant minimumValue() const override { return limit(0.4); }
    QVariant minimumStepSize() const override { return 1; }

private:
    int count() const { return itemCount(view); }
    PageItem *cut() const
    {
        auto *bandView = qobject_cast<MainView *>(view.data());
        return bandView && index < count() ? bandView->bands().at(index) : nullptr;
    }
    PreviewItem *sheet() const
    {
        auto *sheetView = qobject_cast<LeftView *>(view.data());
        return sheetView && index < count() ? sheetView->sheets().at(index) : nullptr;
    }
    // The row the cut reaches at this share of the two bands it parts.
    QVariant limit(double share) const
    {
        PageItem *band = cut();
        if (!band || !band->next())
            return QVariant();
        const QRectF top = band->sourceRect();
        // With a top band from row 0 to 1000 and a next band 1000 rows high, 0.4 gives row 800 and
        // 0.6 gives row 1200.
        return top.top() + share * (top.height() + band->next()->sourceRect().height());
    }

    QPointer<QGraphicsView> view;
    int index;
};

// A view: a list of its items, made as they are asked for and kept by the accessibility
// registry, which deletes them with the view's interface.
class ViewAccessible : public QAccessibleWidget
{
public:
    ViewAccessible(QGraphicsView *view, const QString &name)
        : QAccessibleWidget(view, QAccessible::List, name)
    { }

    ~ViewAccessible() override
    {
        // Items registered here go with the list's interface.
        for (QAccessible::Id id : qAsConst(items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= count())
            return nullptr;
        auto found = items.constFind(index);
        // Returning the interface registered earlier keeps one object per index for the screen
        // reader.
        if (found != items.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *item = new ItemAccessible(view(), index);
        // The registry owns the item from here on; the hash keeps only its id.
        items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < count() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (auto *bandView = qobject_cast<MainView *>(view()); bandView && bandView->hasFocus())
            return child(bandView->focusedCut());
        return nullptr;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Hit-testing by screen rectangle creates an interface for each item it passes.
        for (int i = 0; i < count(); ++i) {
            QAccessibleInterface *item = child(i);
            if (item && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }

private:
    QGraphicsView *view() const { return static_cast<QGraphicsView *>(widget()); }
    int count() const { return itemCount(view()); }

    mutable QHash<int, QAccessible::Id> items;
};

} // namespace

namespace ViewAccessibility {

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // isWidgetType guards the static_cast to the view class.
    if (className == QLatin1String("MainView") && object && object->isWidgetType())
        return new ViewAccessible(static_cast<MainView *>(object),
                                  QCoreApplication::translate("ViewAccessibility", "分页视图"));
    if (className == QLatin1String("LeftView") && object && object->isWidgetType())
        return new ViewAccessible(static_cast<LeftView *>(object),
                                  QCoreApplication::translate("ViewAccessibility", "输出页面"));
    return nullptr;
}

void install()
{
    // The static is initialised once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace ViewAccessibility
