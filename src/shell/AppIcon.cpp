#include "shell/AppIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
const QString ThemeName = QStringLiteral("org.quillet.Quillet");

// The built-in renderings behind a plain icon of pixmaps, which is made at the first use. Every
// answer is the plain icon's own: its renderings are all of one scale, so a pixmap at any scale
// is the one it gives at scale 1.
class BuiltInEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, icon().pixmap(rect.size() * ratio, 1.0, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state).size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; } // the renderings are built in
    QIconEngine* clone() const override { return new BuiltInEngine(*this); }

private:
    const QIcon& icon()
    {
        if (m_icon.isNull())
            for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
                m_icon.addFile(QStringLiteral(":/icons/%1/org.quillet.Quillet.png").arg(QLatin1String(size)));
        return m_icon;
    }

    QIcon m_icon;
};

// Runs once, after the window's first paint has reached the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> run)
        : QObject(window), m_window(window), m_run(std::move(run))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // Queued: the paint that begins here goes on to every control and to the screen.
            QTimer::singleShot(0, this, [this] {
                m_run();
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_run;
};
} // namespace

QIcon BuiltInIcon()
{
    return QIcon(new BuiltInEngine);
}

QIcon QuilletIcon()
{
    return QIcon::fromTheme(ThemeName, BuiltInIcon());
}

void SetApplicationIcon(QWidget* window)
{
    QApplication::setWindowIcon(BuiltInIcon());
    new AfterFirstPaint(window, [] {
        const QIcon themed = QIcon::fromTheme(ThemeName);
        if (!themed.isNull() && !themed.availableSizes().isEmpty())
            QApplication::setWindowIcon(themed);
    });
}
