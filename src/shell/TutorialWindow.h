#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>

class QPushButton;
class RichTextBox;

// Where the tutorial window's controls go for a given client size, all in pixels.
struct TutorialLayout {
    QRect richTextBox1;
    QRect exitButton;
};

// The `Tutorial` window: the tutorial document in a read-only rich-text view and an Exit
// button. Exit (and Esc) only hides it, so the document and its scroll place survive until
// the next Tutorial command; the close box discards it, and the next command reads the file
// again.
class TutorialWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr auto DocumentName = "Quillet Tutorial.rtf";

    // The `ShowTutorial` command: creates and loads the window on first use (a file that
    // cannot be read is reported and no window is shown), then shows it modally.
    static void ShowTutorial(QWidget* mainWindow);

    // The window kept between Tutorial commands, or nullptr.
    static TutorialWindow* kept();
    // Reads the tutorial from this path instead of looking it up (empty: look it up).
    static void setDocumentPath(const QString& path);

    // The resize rule, with the window's outer size worked out from the client size.
    static TutorialLayout layoutFor(QSize clientPixels);

    explicit TutorialWindow(QWidget* parent = nullptr);
    bool loadDocument(const QString& path, QString* error);
    bool discarded() const { return m_discarded; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLayout();

    RichTextBox* m_richTextBox1;
    QPushButton* m_exitButton;
    bool m_discarded = false;
};
