// Every caption of every window fits the place the layout gives its control, at the desktop's
// font and at the scale factor this process runs with (QT_SCALE_FACTOR). Set
// QUILLET_SCREENSHOTS to a folder to get a PNG of each window as the test saw it.
#include "AsciiCodesList.h"
#include "BlockImage.h"
#include "CodesList.h"
#include "CompareWindow.h"
#include "DataFiles.h"
#include "Form1.h"
#include "LinkController.h"
#include "ScriptedDialogs.h"
#include "Terminal.h"
#include "TestSettings.h"
#include "TutorialWindow.h"
#include "WrappingButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString describe(const QWidget* w, QSize need, QSize room)
{
    return QStringLiteral("%1 \"%2\" (%3) needs %4x%5 px, has %6x%7")
        .arg(w->objectName(), w->property("text").toString(),
             QString::fromLatin1(w->metaObject()->className()))
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

bool exceeds(QSize need, QSize room)
{
    return need.width() > room.width() || need.height() > room.height();
}

// What a label's text takes inside its contents, wrapped as the label wraps it.
std::optional<QString> cutLabel(const QLabel* label)
{
    if (label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText)
        return std::nullopt;
    const QFontMetrics fm(label->font());
    const int m = label->margin();
    const QRect area = label->contentsRect().adjusted(m, m, -m, -m);
    int flags = Qt::TextExpandTabs;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    if (label->buddy())
        flags |= Qt::TextShowMnemonic;
    const QSize need = fm.boundingRect(area, flags, label->text()).size();
    if (exceeds(need, area.size()))
        return describe(label, need, area.size());
    return std::nullopt;
}

// A check box needs its indicator, the spacing and its text (wrapped where the box wraps it),
// as the style counts them.
std::optional<QString> cutCheckBox(const QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QStyle* style = box->style();
    const QFontMetrics fm(box->font());
    const int textRoom = box->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) -
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
    const bool wraps = box->inherits("WrappingCheckBox");
    const QSize text = wraps ? fm.boundingRect(QRect(0, 0, std::max(textRoom, 1), 10000),
                                               Qt::TextWordWrap | Qt::TextShowMnemonic, box->text())
                                   .size()
                             : fm.size(Qt::TextShowMnemonic, box->text());
    // The caption's own height must fit; the indicator may be drawn smaller than the style's.
    QSize need = style->sizeFromContents(QStyle::CT_CheckBox, &option, text, box);
    need.setHeight(text.height());
    if (exceeds(need, box->size()))
        return describe(box, need, box->size());
    return std::nullopt;
}

// A push button needs its text (wrapped where the button wraps it) and the margin and frame
// the style puts around it. The style's wish for a wider button (Fusion's 80 px) is no need.
std::optional<QString> cutPushButton(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle* style = button->style();
    int around = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault())
        around += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    const QFontMetrics fm(button->font());
    const QSize text =
        qobject_cast<const WrappingButton*>(button)
            ? fm.boundingRect(QRect(0, 0, std::max(button->width() - around, 1), 10000),
                              Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, button->text())
                  .size()
            : fm.size(Qt::TextShowMnemonic, button->text());
    const QSize need = text + QSize(around, around);
    if (exceeds(need, button->size()))
        return describe(button, need, button->size());
    return std::nullopt;
}

// Every label, check box and button of the window that shows a caption.
QStringList cutCaptions(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        std::optional<QString> fault;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            fault = cutLabel(label);
        else if (const auto* box = qobject_cast<const QCheckBox*>(w))
            fault = box->text().isEmpty() ? std::nullopt : cutCheckBox(box);
        else if (const auto* button = qobject_cast<const QPushButton*>(w))
            fault = button->text().isEmpty() ? std::nullopt : cutPushButton(button);
        else if (const auto* other = qobject_cast<const QAbstractButton*>(w);
                 other && !other->text().isEmpty())
            fault = exceeds(other->sizeHint(), other->size())
                        ? std::optional(describe(other, other->sizeHint(), other->size()))
                        : std::nullopt;
        if (fault)
            cut << *fault;
    }
    return cut;
}

void checkCaptions(QWidget* window, const QString& shotName)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        const QString scale = QString::number(window->devicePixelRatioF());
        const QString font = QString::number(QApplication::font().pointSizeF());
        QVERIFY(window->grab().save(QDir(folder).filePath(shotName + QStringLiteral("-") + font +
                                                          QStringLiteral("pt@") + scale + ".png")));
    }
    // The whole window, its close box too, lies on the screen's free area (give or take the
    // pixel that rounding to a fractional scale costs).
    const QRect room = window->screen()->availableGeometry().adjusted(-1, -1, 1, 1);
    QVERIFY2(room.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1 spans %2,%3 %4x%5 on a screen of %6x%7")
                            .arg(window->objectName())
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    const QStringList cut = cutCaptions(window);
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("font %1 %2pt, scale %3:\n")
                                           .arg(QApplication::font().family())
                                           .arg(QApplication::font().pointSizeF())
                                           .arg(window->devicePixelRatioF()) +
                                       cut.join(u'\n')));
}

QString fixture(const char* name)
{
    return QDir(QStringLiteral(EDITOR_FIXTURES)).filePath(QLatin1String(name));
}
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    QFont m_desktopFont;

private slots:
    // Every window at the font this desktop gives and at the larger ones of common desktops.
    // An application style sheet (quillet -stylesheet FILE) sets the font over every control.
    void initTestCase_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("desktop font") << 0.0 << "";
        QTest::newRow("10 pt") << 10.0 << "";
        QTest::newRow("11 pt") << 11.0 << "";
        QTest::newRow("style sheet, 12 pt") << 0.0 << "QWidget { font-size: 12pt; }";
        QTest::newRow("style sheet, 16 px") << 0.0 << "* { font-family: \"DejaVu Sans\"; font-size: 16px; }";
    }
    void init()
    {
        QFETCH_GLOBAL(qreal, points);
        QFETCH_GLOBAL(QString, styleSheet);
        QFont font = m_desktopFont;
        if (points > 0)
            font.setPointSizeF(points);
        QApplication::setFont(font);
        qApp->setStyleSheet(styleSheet);
    }
    void initTestCase()
    {
        m_desktopFont = QApplication::font();
        KeepSettingsIn(m_settingsDir.path(), QStringLiteral("tst_captions"));
    }

    void mainWindow_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("first run") << "first-run";
        QTest::newRow("minimum") << "minimum";
        QTest::newRow("maximised") << "maximised";
    }
    void mainWindow()
    {
        QFETCH(QString, size);
        ScriptedDialogs dialogs;
        if (size == QLatin1String("first-run"))
            QSettings().clear();
        Form1 window;
        window.Form_Load(QString());
        if (size == QLatin1String("maximised"))
            window.showMaximized();
        else
            window.show();
        if (size == QLatin1String("minimum"))
            window.resize(window.minimumSize());
        checkCaptions(&window, QStringLiteral("Form1-") + size);
        // At first the whole menu bar shows, Help included, where the screen has room for it.
        if (size == QLatin1String("first-run") &&
            window.screen()->availableGeometry().width() > window.menuBar()->sizeHint().width() + 20)
            QVERIFY2(window.menuBar()->width() >= window.menuBar()->sizeHint().width(),
                     qPrintable(QStringLiteral("menu bar %1 px, needs %2")
                                    .arg(window.menuBar()->width())
                                    .arg(window.menuBar()->sizeHint().width())));
        // The longest prompt the status label shows during a transfer.
        auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY(message);
        message->setText(QStringLiteral("Start TICKET BUFFER TRANSMISSION in K4750 now! (parameter 77)"));
        message->show();
        checkCaptions(&window, QStringLiteral("Form1-prompt-") + size);
        dialogs.answers = {QMessageBox::No, QMessageBox::No};
        window.close();
    }

    void pickers_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::newRow("control codes") << "ControlCodesList";
        QTest::newRow("print codes") << "PrintCodesList";
        QTest::newRow("ASCII codes") << "AsciiCodesList";
    }
    void pickers()
    {
        QFETCH(QString, picker);
        ScriptedDialogs dialogs;
        std::unique_ptr<PickerDialog> dialog;
        if (picker == QLatin1String("ControlCodesList"))
            dialog = std::make_unique<ControlCodesList>(DataFile(fixture("K4750 Control Codes.txt")));
        else if (picker == QLatin1String("PrintCodesList"))
            dialog = std::make_unique<PrintCodesList>(DataFile(fixture("K4750 Print Codes.txt")));
        else
            dialog = std::make_unique<AsciiCodesList>();
        dialog->show();
        checkCaptions(dialog.get(), picker);
        QVERIFY(dialogs.asked.isEmpty()); // the description file was read
        // Checked, the box shows the same caption in its other state.
        if (auto* sort = dialog->findChild<QCheckBox*>(QStringLiteral("SortAlphabetically"))) {
            sort->setChecked(true);
            checkCaptions(dialog.get(), picker + QStringLiteral("-sorted"));
        }
    }

    void terminal()
    {
        ScriptedDialogs dialogs; // the port may not open here; that is not what is measured
        Form1 window;
        window.Form_Load(QString());
        window.show();
        Terminal* terminal = window.link()->ensureTerminal();
        terminal->show();
        checkCaptions(terminal, QStringLiteral("Terminal"));
        terminal->CloseTerminal();
        dialogs.answers = {QMessageBox::No, QMessageBox::No};
        window.close();
    }

    void compareWindow()
    {
        const QString a = SealBlockImage(QStringLiteral("08C8004110008000000000C800000000"));
        const QString b = SealBlockImage(QStringLiteral("08C8004210008000000000C800000000"));
        Form1 window;
        window.Form_Load(QString());
        window.show();
        CompareWindow compare({QStringLiteral("Morning.K4B"), a}, {QStringLiteral("Evening.K4B"), b},
                              CodeDescriptionFiles::inFolder(QStringLiteral(EDITOR_FIXTURES)), &window);
        compare.show();
        checkCaptions(&compare, QStringLiteral("Compare"));
        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::No, QMessageBox::No};
        compare.close();
        window.close();
    }

    void tutorial()
    {
        TutorialWindow tutorial;
        tutorial.show();
        checkCaptions(&tutorial, QStringLiteral("Tutorial"));
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_Captions.moc"
