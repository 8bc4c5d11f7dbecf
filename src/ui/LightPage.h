#pragma once
#include <QColor>
#include <QPalette>
#include <QWidget>

// The colours of the ticket notation are fixed by the file format and chosen for white paper:
// a view that shows them keeps a light page under a dark palette and under an application style
// sheet alike. A widget's own style sheet wins over the application's, whatever its selectors.
inline void KeepLightPage(QWidget* widget, const QColor& text = QColor(Qt::black))
{
    QPalette page = widget->palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, text);
    widget->setPalette(page);
    // By class, so that the widget's children (its scroll bars) keep the desktop's look.
    widget->setStyleSheet(QStringLiteral("%1 { background-color: white; color: %2; }")
                              .arg(QLatin1String(widget->metaObject()->className()), text.name()));
}
