// The shell's tests in one program: the logic objects first, then the whole window. Test
// functions named on the command line run in the class that has them.
#include <QApplication>
#include <QMetaMethod>
#include <QTest>
#include <algorithm>
#include <memory>

std::unique_ptr<QObject> makeTicketFilesTests();
std::unique_ptr<QObject> makeForm1Tests();

namespace {
bool hasTestFunction(const QObject& tests, const QString& name)
{
    const QMetaObject* meta = tests.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (QString::fromLatin1(meta->method(i).name()) == name)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    std::unique_ptr<QObject> all[] = {makeTicketFilesTests(), makeForm1Tests()};
    QStringList named;
    for (int i = 1; i < argc; ++i)
        for (const auto& tests : all)
            if (const QString name = QString::fromLocal8Bit(argv[i]).section(u':', 0, 0);
                hasTestFunction(*tests, name))
                named << name;
    int failed = 0;
    for (const auto& tests : all) {
        const bool wanted = named.isEmpty() || std::any_of(named.begin(), named.end(), [&](const QString& n) {
                                return hasTestFunction(*tests, n);
                            });
        if (!wanted)
            continue;
        // Only the functions of this class are passed on.
        QStringList args;
        for (int i = 0; i < argc; ++i) {
            const QString arg = QString::fromLocal8Bit(argv[i]);
            const QString name = arg.section(u':', 0, 0);
            if (i == 0 || !named.contains(name) || hasTestFunction(*tests, name))
                args << arg;
        }
        failed += QTest::qExec(tests.get(), args);
    }
    return failed;
}
