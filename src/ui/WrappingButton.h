#pragma once
#include <QPushButton>

// A push button whose caption wraps onto several lines when the button is too narrow for
// it, as the narrow "Up load" and "Down load" buttons need. text() stays the caption.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
