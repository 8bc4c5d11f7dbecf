#pragma once
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The print preview lives in a module of its own (quillet-print.so, beside quillet-cli's helper
// programs in libexec/quillet), so that the print library and its thousands of symbols are
// loaded when the user first prints, not at every start of the window. The window finds the
// module at a fixed path relative to its own folder, the same in the build tree and installed.
namespace PrintPreview {
// Shows the report's HTML, laid out in pages, in a modal print preview titled "Print TITLE",
// from which the user prints it. `opened` sees the preview before it runs (tests close it).
using Function = int (*)(const QString& html, const QString& title, QWidget* parent,
                         const std::function<void(QDialog*)>& opened);
inline constexpr char Symbol[] = "quilletPrintPreview";
} // namespace PrintPreview
