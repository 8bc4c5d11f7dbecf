#pragma once
#include <QComboBox>

// The editable box in which an input box takes its answer. A screen reader calls it by its
// accessible name: Qt's own combo box is called by the text it holds, which for an answer such
// as "1:9600,n,8,1" says nothing of what is asked.
class AnswerBox : public QComboBox {
    Q_OBJECT
public:
    explicit AnswerBox(QWidget* parent = nullptr);
};
