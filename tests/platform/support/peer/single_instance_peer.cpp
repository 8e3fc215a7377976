// A copy of the program's start as far as the single-instance guard goes (arguments: the
// guard's name and the data folder): a later copy on the same data folder ends at once with
// exit code 0; one that cannot use the lock file prints "refused: " and why, and ends with exit
// code 3; the first prints "first", then "raised" for every later start, and ends when its
// standard input closes (or it is killed).
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: single_instance_peer NAME DATA_FOLDER\n");
        return 2;
    }
    SingleInstanceGuard guard(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    if (!guard.IsFirstInstance()) {
        if (guard.Refusal().isEmpty())
            return 0;
        std::printf("refused: %s\n", guard.Refusal().toUtf8().constData());
        return 3;
    }

    std::printf("first\n");
    std::fflush(stdout);
    QObject::connect(&guard, &SingleInstanceGuard::raiseRequested, [] {
        std::printf("raised\n");
        std::fflush(stdout);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
