#pragma once
#include <QString>

// --link PATH: a symbolic link to the simulator's device, removed again at exit. Anything at
// PATH that is not a symbolic link is left alone and refused.
class SimulatorLink {
public:
    SimulatorLink() = default;
    ~SimulatorLink() { remove(); }
    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    bool create(const QString& path, const QString& target, QString* error);
    void remove();

private:
    QString m_path;
    QString m_target;
};
