#pragma once
#include "codec/Colours.h"

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

// A combo box whose list is always shown below its edit field. Typing or choosing an entry
// changes the text; setting the text it already holds is no change.
class SimpleComboBox : public QWidget {
    Q_OBJECT
public:
    explicit SimpleComboBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Replaces the entries, shown in the order given.
    void setEntries(const QStringList& entries);
    QStringList entries() const;
    void setTextColour(Rgb colour);
    // What a screen reader calls the edit field and the list.
    void setAccessibleNames(const QString& field, const QString& list);

    QLineEdit* lineEdit() const { return m_edit; }
    QListWidget* listWidget() const { return m_list; }

signals:
    void textChanged(const QString& text); // the box's Change
    void entryChosen(int row);             // Click
    void entryDoubleClicked(int row);      // DblClick, after its Click

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int row);
    void showMatchingEntry(const QString& text);

    QLineEdit* m_edit;
    QListWidget* m_list;
};
