#pragma once
#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

// Types a script of keystrokes into a widget: plain characters as themselves, named keys in
// angle brackets: <Enter> <C-Enter> <Space> <C-Space> <BS> <Del> <Left> <Right> <Up> <Down>
// <Home> <End> <Insert> <Tab> <F1> <Esc>, <KP7> for a keypad digit, <S-1> for Shift+1, <A-x> for Alt+X, <C-x>
// for Ctrl+X, <CS-z> for Ctrl+Shift+Z. Queued keystrokes are let run after every key, as they would between
// two real ones.
namespace KeyScript {

inline void pressNamed(QWidget* widget, const QString& name)
{
    static const QHash<QString, Qt::Key> keys = {
        {"Enter", Qt::Key_Return}, {"Space", Qt::Key_Space},  {"BS", Qt::Key_Backspace},
        {"Del", Qt::Key_Delete},   {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up},        {"Down", Qt::Key_Down},    {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},      {"Tab", Qt::Key_Tab},      {"F1", Qt::Key_F1},
        {"Esc", Qt::Key_Escape},   {"Insert", Qt::Key_Insert}};
    Qt::KeyboardModifiers modifiers;
    QString rest = name;
    // One or more of S, C and A before the dash: <CS-z> is Ctrl+Shift+Z.
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 1 && dash + 1 < rest.size() &&
        QStringView(rest).left(dash).toString().count(QRegularExpression("[^SCA]")) == 0) {
        for (QChar m : QStringView(rest).left(dash))
            modifiers |= m == u'S' ? Qt::ShiftModifier : m == u'C' ? Qt::ControlModifier : Qt::AltModifier;
        rest = rest.mid(dash + 1);
    }
    if (rest.startsWith("KP")) {
        QTest::keyClick(widget, Qt::Key(Qt::Key_0 + rest.mid(2).toInt()), modifiers | Qt::KeypadModifier);
    } else if (keys.contains(rest)) {
        QTest::keyClick(widget, keys.value(rest), modifiers);
    } else {
        const QChar c = rest.at(0).toUpper();
        QTest::keyClick(widget, Qt::Key(c.unicode()), modifiers);
    }
}

inline void type(QWidget* widget, const QString& script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script.at(i) == u'<') {
            const qsizetype close = script.indexOf(u'>', i + 1);
            pressNamed(widget, script.mid(i + 1, close - i - 1));
            i = close;
        } else {
            QTest::keyClick(widget, script.at(i).toLatin1());
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace KeyScript
