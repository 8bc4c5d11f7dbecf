#include "shell/TutorialWindow.h"

#include "editor/RichTextBox.h"
#include "files/DataFiles.h"
#include "ui/CaptionFit.h"
#include "ui/Dialogs.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {
QPointer<TutorialWindow> keptWindow;
QString documentPathOverride;

// The layout rule counts in the window's outer size; this is the frame the window was
// designed with (borders and title bar), so that the rule reproduces the designed layout
// whatever frame the window manager draws.
constexpr int FrameWidthTwips = 120;
constexpr int FrameHeightTwips = 390;

constexpr int ClientWidthTwips = 7950;
constexpr int ClientHeightTwips = 5220;

// Below this outer size a control would get a negative size or leave the window.
constexpr int MinimumOuterWidthTwips = 1230;
constexpr int MinimumOuterHeightTwips = 1155 + 120;

DataFile document()
{
    if (!documentPathOverride.isEmpty())
        return DataFile(documentPathOverride);
    return LocateDataFile(QString::fromLatin1(TutorialWindow::DocumentName));
}

TutorialWindow* createLoaded(QWidget* mainWindow)
{
    // A FIFO or a device must not block the window: it is refused before it is opened.
    const DataFile file = document();
    if (const QString problem = file.problem(); !problem.isEmpty()) {
        dialogs().ask(mainWindow, QStringLiteral("Quillet"), problem, QMessageBox::Critical, QMessageBox::Ok);
        return nullptr;
    }
    auto* window = new TutorialWindow(mainWindow);
    QString error;
    if (!window->loadDocument(file.path, &error)) {
        delete window;
        dialogs().ask(mainWindow, QStringLiteral("Quillet"), error, QMessageBox::Critical, QMessageBox::Ok);
        return nullptr;
    }
    return window;
}
} // namespace

TutorialWindow::TutorialWindow(QWidget* parent)
    : QDialog(parent), m_richTextBox1(new RichTextBox(this)),
      m_exitButton(new QPushButton(QStringLiteral("E&xit"), this))
{
    setObjectName(QStringLiteral("Tutorial"));
    setWindowTitle(QStringLiteral("Tutorial"));
    setSizeGripEnabled(true);
    m_richTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    m_richTextBox1->setReadOnly(true);
    m_richTextBox1->setAccessibleName(QStringLiteral("Tutorial"));
    // The control starts with the ticket editor's fixed-pitch font; a document face that the
    // system lacks would then fall back to a fixed-pitch one too.
    m_richTextBox1->setFont(QApplication::font());
    m_exitButton->setObjectName(QStringLiteral("ExitButton"));
    // Enter must not close the window while the reader scrolls with the keyboard; Esc
    // reaches reject() through QDialog itself.
    m_exitButton->setAutoDefault(false);
    connect(m_exitButton, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumSize(Twips::toPixels(MinimumOuterWidthTwips - FrameWidthTwips),
                   Twips::toPixels(MinimumOuterHeightTwips - FrameHeightTwips));
    resize(Twips::toPixels(ClientWidthTwips), Twips::toPixels(ClientHeightTwips));
    applyLayout();
    CaptionFit::fitCaptions(this);
}

bool TutorialWindow::loadDocument(const QString& path, QString* error)
{
    return m_richTextBox1->LoadFile(path, error);
}

TutorialLayout TutorialWindow::layoutFor(QSize clientPixels)
{
    const int w = Twips::fromPixels(clientPixels.width()) + FrameWidthTwips;
    const int h = Twips::fromPixels(clientPixels.height()) + FrameHeightTwips;
    auto px = [](int twips) { return Twips::toPixels(std::max(0, twips)); };
    TutorialLayout layout;
    layout.exitButton = QRect(px(w - 1110), px(h - 870), px(855), px(375));
    layout.richTextBox1 = QRect(px(120), px(120), px(w - 375), px(h - 1155));
    return layout;
}

void TutorialWindow::applyLayout()
{
    const TutorialLayout layout = layoutFor(size());
    m_richTextBox1->setGeometry(layout.richTextBox1);
    m_exitButton->setGeometry(layout.exitButton);
}

void TutorialWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    applyLayout();
}

void TutorialWindow::closeEvent(QCloseEvent* event)
{
    // Only the close box sends a close event; Exit and Esc hide the window without one.
    m_discarded = true;
    QDialog::closeEvent(event);
}

TutorialWindow* TutorialWindow::kept()
{
    return keptWindow;
}

void TutorialWindow::setDocumentPath(const QString& path)
{
    documentPathOverride = path;
}

void TutorialWindow::ShowTutorial(QWidget* mainWindow)
{
    if (!keptWindow)
        keptWindow = createLoaded(mainWindow);
    if (!keptWindow)
        return;
    keptWindow->exec();
    if (keptWindow && keptWindow->discarded())
        delete keptWindow.data();
}
