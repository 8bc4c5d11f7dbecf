// Starts quillet-cli for the verbs that read and write files, each run paired with one of a bare
// QCoreApplication built in this tree (bench-cli-floor), and prints the time of the whole
// process against that floor, pair by pair, on the sample block and on a block of 800 tickets
// (every number a block can hold, FullBlock.h). export and put save as every save does, synced to
// the disk with its folder, so their goal is taken against the floor making the same durable
// write (the plain floor is printed beside it). The verbs that run in a helper stand against
// that helper started directly: the cost of quillet-cli's own start in front of it.
//
//   bench-cli-start [--runs N]      (default 41)
//
// Exit status 1 when a run fails; the goal (the verbs on files within 1.3x of the floor) is
// printed, not enforced.
#include "FullBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr double Goal = 1.3;

struct Sample {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds
};

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using Command = std::vector<std::string>;

std::string shown(const Command& command)
{
    std::string text;
    for (const std::string& word : command) {
        if (!text.empty())
            text += ' ';
        text += QFileInfo(QString::fromStdString(word)).fileName().toStdString();
    }
    return text;
}

// One run of the command, its output thrown away; false when it does not exit 0.
bool runOnce(const Command& command, Sample* sample)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench-cli-start: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    sample->wall = now() - start;
    sample->cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench-cli-start: %s failed (status %d)\n", shown(command).c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    return true;
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1) + 0.5)];
}

struct Row {
    std::string what;
    Command a, b;
    std::string floorName;
    bool hasGoal = true;
};

// A and B in turn, A B A B ..., after a warm-up of each; false when a run failed.
bool measure(const Row& row, int runs)
{
    Sample sa, sb;
    for (int i = 0; i < 2; ++i)
        if (!runOnce(row.a, &sa) || !runOnce(row.b, &sb))
            return false;
    std::vector<double> wallA, wallB, wallRatio, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(row.a, &sa) || !runOnce(row.b, &sb))
            return false;
        wallA.push_back(sa.wall * 1000);
        wallB.push_back(sb.wall * 1000);
        wallRatio.push_back(sa.wall / sb.wall);
        if (sb.cpu > 0)
            cpuRatio.push_back(sa.cpu / sb.cpu);
    }
    const double ratio = quantile(wallRatio, 0.5);
    const std::string verdict = !row.hasGoal ? "" : ratio <= Goal ? "met" : "NOT met";
    std::printf("| %s | %.1f ms | %s %.1f ms | %.2fx (%.2f-%.2f) | %s | %s |\n", row.what.c_str(),
                quantile(wallA, 0.5), row.floorName.c_str(), quantile(wallB, 0.5), ratio,
                quantile(wallRatio, 0.25), quantile(wallRatio, 0.75),
                cpuRatio.empty() ? "-"
                                 : (QByteArray::number(quantile(cpuRatio, 0.5), 'f', 2) + "x").constData(),
                verdict.c_str());
    std::fflush(stdout);
    return true;
}

bool copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 41;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--runs") && args[2].toInt() > 0) {
        runs = args[2].toInt();
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench-cli-start [--runs N]\n");
        return 2;
    }

    // The files in a folder of the machine's temporary area, as a user's would be on a disk;
    // settings of the bench's own.
    QTemporaryDir dir;
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)).toStdString(); };
    const QString samples = QStringLiteral(QUILLET_SAMPLES);
    if (!dir.isValid() || !copy(samples + QStringLiteral("/Sample Block.K4B"), dir.filePath("block.K4B")) ||
        !copy(samples + QStringLiteral("/Sample Block.K4B"), dir.filePath("work.K4B")) ||
        !copy(samples + QStringLiteral("/Parking Receipt.K4T"), dir.filePath("ticket.K4T"))) {
        std::fprintf(stderr, "bench-cli-start: cannot lay out the files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QByteArray fullBlock = BenchBlockImage(800).toLatin1() + "\r\n";
    for (const char* name : {"full.K4B", "fullwork.K4B"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(fullBlock) != fullBlock.size()) {
            std::fprintf(stderr, "bench-cli-start: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("settings")));

    const std::string cli = QUILLET_CLI, floor = BENCH_CLI_FLOOR;
    const std::string block = path("block.K4B"), work = path("work.K4B"), ticket = path("ticket.K4T");
    const std::string exported = path("out.K4T");
    // The full block's put stores ticket 300 again, as it was: the block stays full.
    const std::string full = path("full.K4B"), fullWork = path("fullwork.K4B"),
                      fullTicket = path("full300.K4T");
    // The floor's durable writes are as long as the files export and put write.
    Sample first;
    if (!runOnce({cli, "export", block, "200", exported}, &first) ||
        !runOnce({cli, "put", work, "300", ticket}, &first) ||
        !runOnce({cli, "export", full, "300", fullTicket}, &first)) {
        std::fprintf(stderr, "bench-cli-start: export or put failed\n");
        return 1;
    }
    const std::string exportSize = std::to_string(QFileInfo(QString::fromStdString(exported)).size());
    const std::string putSize = std::to_string(QFileInfo(QString::fromStdString(work)).size());
    const std::string fullSize = std::to_string(fullBlock.size());

    std::printf("bench-cli-start: %d pairs of runs each, wall time of the whole process, medians; the ratio "
                "is taken pair by pair (median, middle half); goal %.1fx for the verbs on files\n\n",
                runs, Goal);
    std::printf(
        "| command | quillet-cli | against | wall ratio | cpu ratio | goal |\n|---|---|---|---|---|---|\n");
    const std::vector<Row> rows{
        {"--version", {cli, "--version"}, {floor}, "bare"},
        {"list", {cli, "list", block}, {floor}, "bare"},
        {"show", {cli, "show", block, "200"}, {floor}, "bare"},
        {"export", {cli, "export", block, "200", exported}, {floor}, "bare", false},
        {"export",
         {cli, "export", block, "200", exported},
         {floor, "--write", path("floor.K4T"), exportSize},
         "bare + same write"},
        {"put", {cli, "put", work, "300", ticket}, {floor}, "bare", false},
        {"put",
         {cli, "put", work, "300", ticket},
         {floor, "--write", path("floor.K4B"), putSize},
         "bare + same write"},
        {"list, 800 tickets", {cli, "list", full}, {floor}, "bare"},
        {"show, 800 tickets", {cli, "show", full, "999"}, {floor}, "bare"},
        {"put, 800 tickets", {cli, "put", fullWork, "300", fullTicket}, {floor}, "bare", false},
        {"put, 800 tickets",
         {cli, "put", fullWork, "300", fullTicket},
         {floor, "--write", path("floor-full.K4B"), fullSize},
         "bare + same write"},
        {"ports", {cli, "ports"}, {QUILLET_CLI_LINK, "ports"}, "its helper", false},
        {"report --format html",
         {cli, "report", "--format", "html", block, path("report.html")},
         {QUILLET_CLI_REPORT, "report", "--format", "html", block, path("report.html")},
         "its helper",
         false},
    };
    for (const Row& row : rows)
        if (!measure(row, runs))
            return 1;
    return 0;
}
