#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader is told of the two views: the band view is a list of its cuts, each a
// slider named "分割线 N" whose value is its row (setting it moves the cut as one undoable edit);
// the sheet view is a list of its sheets, each named "第 N 页" with the rows it shows.
namespace ViewAccessibility {

// For QAccessible::installFactory: the interfaces of MainView and LeftView.
QAccessibleInterface *factory(const QString &className, QObject *object);

// Installs the factory once.
void install();

} // namespace ViewAccessibility
