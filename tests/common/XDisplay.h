#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A private X display (Xvfb) on the first free display number; it stops with the test. For
// checks that only mean something on a real window system (owners, titles as X11 keeps them).
class XDisplay
{
public:
    XDisplay()
    {
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000))
            return;
        // Xvfb writes its display number once it accepts clients.
        QByteArray out;
        const QDeadlineTimer deadline(15000);
        while (!out.contains('\n') && FServer.state() == QProcess::Running && !deadline.hasExpired()) {
            FServer.waitForReadyRead(50);
            out += FServer.readAllStandardOutput();
        }
        if (out.contains('\n'))
            FName = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    }
    ~XDisplay()
    {
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished(2000);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N", empty when no display could be started.
    QString Name() const { return FName; }

    // What a tool of the display (xwininfo, xprop) prints.
    QString Run(const QString& tool, QStringList arguments) const
    {
        QProcess p;
        arguments.prepend(FName);
        arguments.prepend(QStringLiteral("-display"));
        p.start(tool, arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // What xdotool prints working on the display (it takes the display from DISPLAY), empty when
    // it fails.
    QString XDoTool(const QStringList& arguments) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FName);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        if (!p.waitForFinished(10000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QProcess FServer;
    QString FName;
};
