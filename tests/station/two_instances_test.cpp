// Two starts of the real program in one session: the second ends at once with exit code 0,
// without a window and without touching the data, and the first brings its station to the
// front.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(TALLYPORT_BINARY_DIR "/bin/tallyport");

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A started copy of the program whose standard error is collected as it comes.
class Copy
{
public:
    explicit Copy(const QProcessEnvironment& env)
    {
        FProcess.setProcessEnvironment(env);
        FProcess.setProgram(kProgram);
    }
    ~Copy()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(5000)) {
                FProcess.kill();
                FProcess.waitForFinished(5000);
            }
        }
    }
    bool Start()
    {
        FProcess.start();
        return FProcess.waitForStarted(5000);
    }
    QString Stderr()
    {
        FProcess.waitForReadyRead(20);
        FErr += QString::fromUtf8(FProcess.readAllStandardError());
        return FErr;
    }
    QProcess& Process() { return FProcess; }

private:
    QProcess FProcess;
    QString FErr;
};

TEST(TwoInstancesTest, SecondStartEndsAtOnceAndRaisesTheFirst)
{
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString runtime = tmp.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(tmp.path() + QStringLiteral("/home"));
    const QString ini = tmp.path() + QStringLiteral("/install.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Tallyport]\nCardReader=none\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("HOME"), tmp.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TALLYPORT_INSTALL_INI"), ini);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallyport.debug=true"));

    Copy first(env);
    ASSERT_TRUE(first.Start());
    // The first copy has loaded its data: it guards the session from here on.
    ASSERT_TRUE(WaitFor([&] { return first.Stderr().contains(QStringLiteral("Load Complete")); }, 20000))
        << first.Stderr().toStdString();
    ASSERT_EQ(first.Process().state(), QProcess::Running);
    const QString dataFile = tmp.path() + QStringLiteral("/data/MIRELO/Tallyport/access.dat");

    Copy second(env);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.Process().waitForFinished(10000)) << "the second copy did not end";
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(second.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.Process().exitCode(), 0);
    // It loaded nothing and saved nothing.
    EXPECT_FALSE(second.Stderr().contains(QStringLiteral("Load Complete"))) << second.Stderr().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataFile));

    EXPECT_TRUE(WaitFor(
        [&] { return first.Stderr().contains(QStringLiteral("second start: station brought to the front")); },
        10000))
        << first.Stderr().toStdString();
    EXPECT_EQ(first.Process().state(), QProcess::Running);
}

} // namespace
