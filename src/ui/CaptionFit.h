#pragma once

class QFont;
class QWidget;

// The layout keeps the original window's geometry, which was drawn for smaller fonts than a
// Linux desktop's. A control whose caption does not fit its place gets a smaller font of its
// own, a quarter point at a time, down to 6 points.
namespace CaptionFit {
// Labels, check boxes, push buttons and tool buttons with a caption, as they stand now; a
// caption that wraps (WrappingButton, a check box that wraps, a label with word wrap) is
// measured wrapped.
void fitCaptions(QWidget* window);
// One control; true when its caption fits (it may already have).
bool fitCaption(QWidget* control);
// Gives the control that font for its caption, also where a style sheet sets the fonts.
void setCaptionFont(QWidget* control, const QFont& font);
} // namespace CaptionFit
