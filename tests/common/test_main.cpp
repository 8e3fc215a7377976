// One main for every test executable: a QCoreApplication (or QApplication where the test
// links widgets) exists for the whole run, so timers, sockets and threads work as in the program.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <gtest/gtest.h>

#ifdef TALLYPORT_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TALLYPORT_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
