#pragma once

#include "RecordsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace RecordsTest {

// A test on data files: the installation's default key, a folder of its own for the files it
// writes, and the reference file of the current format.
class DataFileFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        const QString p = Path(name);
        EXPECT_TRUE(WriteBytes(p, bytes)) << p.toStdString();
        return p;
    }
    static QByteArray Fixture() { return ReadBytes(FixturePath(QStringLiteral("access_v113.dat"))); }

    InstallSettingsGuard FSettings;
    QTemporaryDir FDir;
};

} // namespace RecordsTest
