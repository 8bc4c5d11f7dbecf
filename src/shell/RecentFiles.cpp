/*
 * Keeps file names newest first, without duplicates and cut to a capacity, and mirrors them in the
 * settings. load() replaces the list in memory; add() and remove() change it and write the whole
 * group back at once.
 */
#include "shell/RecentFiles.h"

#include "files/FileNames.h"
#include "files/SettingsFile.h"

#include <QDir>
#include <QSettings>
#include <algorithm>

namespace {
const QString Group = QStringLiteral("RecentFiles");

QString keyOf(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}
} // namespace

RecentFiles::RecentFiles(int capacity) : m_capacity(capacity) {}

QString RecentFiles::normalised(const QString& path)
{
    return AbsoluteFileName(path);
}

void RecentFiles::load()
{
    m_paths.clear();
    QSettings settings;
    settings.beginGroup(Group);
    // Read past gaps: a hand-edited file may skip a number.
    QStringList keys = settings.childKeys();
    // Sorted by number, because as text File10 would come before File2. A key without a number
    // counts as 0 and is skipped below.
    std::sort(keys.begin(), keys.end(),
              [](const QString& a, const QString& b) { return a.mid(4).toInt() < b.mid(4).toInt(); });
    for (const QString& key : keys) {
        if (!key.startsWith(QLatin1String("File")) || key.mid(4).toInt() < 1)
            continue;
        const QString path = normalised(FileNameFromSetting(settings.value(key)));
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths.append(path);
        if (m_paths.size() == m_capacity)
            break;
    }
}

void RecentFiles::add(const QString& path)
{
    const QString file = normalised(path);
    if (file.isEmpty())
        return;
    // Removing first moves a known file to the top: adding C to A, B, C gives C, A, B.
    m_paths.removeAll(file);
    m_paths.prepend(file);
    while (m_paths.size() > m_capacity)
        m_paths.removeLast();
    store();
}

void RecentFiles::remove(const QString& path)
{
    if (m_paths.removeAll(normalised(path)) > 0)
        store();
}

void RecentFiles::store() const
{
    CheckSettingsFileBeforeSaving();
    QSettings settings;
    // Clears the old entries, or a list cut from five to four would leave File5 behind. It must
    // precede beginGroup(), as keys are relative to the open group.
    settings.remove(Group);
    settings.beginGroup(Group);
    for (int i = 0; i < m_paths.size(); ++i)
        settings.setValue(keyOf(i), FileNameSetting(m_paths[i]));
}

QStringList RecentFiles::menuCaptions() const
{
    QStringList names;
    for (const QString& path : m_paths)
        names.append(path.mid(path.lastIndexOf(u'/') + 1));
    QStringList captions;
    for (int i = 0; i < m_paths.size(); ++i) {
        // Names that occur twice show their full path. Ampersands are doubled to appear as such:
        // "R&D.txt" in third place becomes "&3 R&&D.txt".
        const QString shown = names.count(names[i]) > 1 ? QDir::toNativeSeparators(m_paths[i]) : names[i];
        QString caption = QString::number(i + 1) + u' ' + QString(shown).replace(u'&', QStringLiteral("&&"));
        // Only the first nine get an access key.
        if (i < 9)
            caption.prepend(u'&');
        captions.append(caption);
    }
    return captions;
}
