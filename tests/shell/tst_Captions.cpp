// Every caption of every window fits the place the layout gives its control, at the desktop's
// font and at the scale factor this process runs with (QT_SCALE_FACTOR). Set
// QUILLET_SCREENSHOTS to a folder to get a PNG of each window as the test saw it.
#include "ScriptedDialogs.h"
#include "TestSettings.h"
#include "block/BlockImage.h"
#include "editor/AsciiCodesList.h"
#include "editor/CodesList.h"
#include "files/DataFiles.h"
#include "shell/CompareWindow.h"
#include "shell/LinkController.h"
#include "shell/MainWindow.h"
#include "shell/TutorialWindow.h"
#include "terminal/Terminal.h"
#include "ui/WrappingButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEngine>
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

// The text a widget draws when it paints, and where: the box of every run of text (its advance
// and the font's ascent and descent, from its baseline), in the widget's own coordinates. The
// captions are checked against what the widgets draw, not against a measure of our own.
class DrawnText : public QPaintDevice {
public:
    struct Piece {
        QString text;
        QRectF box;
    };

    explicit DrawnText(QWidget* widget) : m_widget(widget), m_engine(this)
    {
        widget->render(this, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    const QList<Piece>& pieces() const { return m_pieces; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
            return m_widget->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget->physicalDpiY();
        case PdmDevicePixelRatio:
            return int(m_widget->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_widget->devicePixelRatioF() * devicePixelRatioFScale());
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(DrawnText* owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                m_transform = state.transform();
        }
        // Only text is looked at; everything else is painted into nothing.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The painter scales to device pixels; the widget's coordinates are logical ones.
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            const QRectF drawn = m_transform.mapRect(box);
            const qreal scale = m_owner->m_widget->devicePixelRatioF();
            m_owner->m_pieces.append({item.text(), QRectF(drawn.topLeft() / scale, drawn.size() / scale)});
        }

    private:
        DrawnText* m_owner;
        QTransform m_transform;
    };

    QWidget* m_widget;
    mutable Engine m_engine;
    QList<Piece> m_pieces;
};

// The caption's pieces that do not lie within `room`, or nothing when all do and some text is
// drawn at all.
std::optional<QString> cutIn(const QWidget* widget, const QRectF& room)
{
    const DrawnText drawn(const_cast<QWidget*>(widget));
    QStringList cut;
    for (const DrawnText::Piece& piece : drawn.pieces())
        if (!piece.text.trimmed().isEmpty() && !room.contains(piece.box))
            cut << QStringLiteral("\"%1\" at %2,%3 %4x%5")
                       .arg(piece.text)
                       .arg(piece.box.x())
                       .arg(piece.box.y())
                       .arg(piece.box.width())
                       .arg(piece.box.height());
    if (drawn.pieces().isEmpty())
        cut << QStringLiteral("nothing of it is drawn");
    if (cut.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 \"%2\" (%3), room %4,%5 %6x%7: %8")
        .arg(widget->objectName(), widget->property("text").toString(),
             QString::fromLatin1(widget->metaObject()->className()))
        .arg(room.x())
        .arg(room.y())
        .arg(room.width())
        .arg(room.height())
        .arg(cut.join(QStringLiteral(", ")));
}

// A label draws its text within its contents, less its margin.
std::optional<QString> cutLabel(const QLabel* label)
{
    if (label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText)
        return std::nullopt;
    const int m = label->margin();
    return cutIn(label, QRectF(label->contentsRect().adjusted(m, m, -m, -m)));
}

// A check box's caption lies within the box, beside the indicator the style draws.
std::optional<QString> cutCheckBox(const QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return cutIn(box, QRectF(box->rect()).adjusted(indicator.right() + 1, 0, 0, 0));
}

// A push button's caption keeps clear of its frame, half the style's margin on each side and
// the default button's indicator; the style's wish for a wider button (Fusion's 80 px) is no
// need.
std::optional<QString> cutPushButton(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle* style = button->style();
    qreal inset = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2.0 +
                  style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault())
        inset += style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    return cutIn(button, QRectF(button->rect()).adjusted(inset, inset, -inset, -inset));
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
        MainWindow window;
        window.Form_Load(QString());
        if (size == QLatin1String("maximised"))
            window.showMaximized();
        else
            window.show();
        if (size == QLatin1String("minimum"))
            window.resize(window.minimumSize());
        checkCaptions(&window, QStringLiteral("MainWindow-") + size);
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
        checkCaptions(&window, QStringLiteral("MainWindow-prompt-") + size);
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
        MainWindow window;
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
        MainWindow window;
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

    // The Open and Save As dialogs, as the dialog seam shows them over the main window.
    void fileDialogs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen);
        QTest::newRow("save as") << int(QFileDialog::AcceptSave);
    }
    void fileDialogs()
    {
        QFETCH(int, mode);
        MainWindow window;
        window.Form_Load(QString());
        window.show();
        const FileDialogRequest request{m_settingsDir.path(), QStringLiteral("Untitled.K4T"),
                                        QStringLiteral("K4T"), QStringLiteral("Ticket Files"),
                                        QStringLiteral("*.K4T")};
        const std::unique_ptr<QFileDialog> dialog =
            QtDialogs::fileDialog(&window, request, QFileDialog::AcceptMode(mode));
        dialog->show();
        checkCaptions(dialog.get(),
                      mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("SaveAs"));
        dialog->reject();
        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::No, QMessageBox::No};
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
