#pragma once
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Room left around a window for the title bar and frame the window manager adds.
inline constexpr int WindowFrameAllowanceWidth = 16;
inline constexpr int WindowFrameAllowanceHeight = 48;

// Sizes a window as wanted, but never larger than the screen it opens on (that of its parent),
// so that at a large scale factor every part of it, its close box too, stays on the screen.
inline void ResizeToFitScreen(QWidget* window, QSize wanted)
{
    const QWidget* near = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen* screen = near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room =
            screen->availableGeometry().size() - QSize(WindowFrameAllowanceWidth, WindowFrameAllowanceHeight);
        wanted = wanted.boundedTo(room);
    }
    window->resize(wanted.expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()));
}
