#pragma once
// The terminal log as a screen reader sees it: a text box's text, caret, selection and
// character positions.
#include <QAccessibleInterface>

class QObject;
class QString;

// The accessibility factory for the log's control (QAccessible::installFactory).
QAccessibleInterface* AccessibleTerminalLog(const QString& className, QObject* object);
