// A copy of the program's start as far as the single-instance guard goes: a later copy ends
// at once with exit code 0; the first prints "first", then "raised" for every later start,
// and ends when its standard input closes (or it is killed).
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("MIRELO_TALLYPORT");

    SingleInstanceGuard guard(name);
    if (!guard.IsFirstInstance())
        return 0;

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
