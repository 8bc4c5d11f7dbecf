#pragma once
#include <QString>
#include <QStringList>

// The ticket and block files opened or saved last, newest first, kept in the settings group
// "RecentFiles" as File1, File2, ... so that the File menu can offer them again.
class RecentFiles {
public:
    static constexpr int DefaultCapacity = 6;
    explicit RecentFiles(int capacity = DefaultCapacity);

    // Reads the stored list; empty entries and repeats are skipped, the rest is cut to the capacity.
    void load();
    QStringList paths() const { return m_paths; }

    // Puts the file first (moving it up when listed already) and stores the list.
    void add(const QString& path);
    // Drops the file and stores the list.
    void remove(const QString& path);

    // The menu captions, in list order: "&1 Name.K4T", ... The full path is shown for names
    // that occur twice, and ampersands in names are doubled so they show as typed.
    QStringList menuCaptions() const;

private:
    void store() const;
    static QString normalised(const QString& path);

    int m_capacity;
    QStringList m_paths;
};
