#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace lumora::testing {

// Writes a user's box layout of two boxes side by side for the box area `boxId`.
inline void writeTwoBoxLayout(const QString& path, const QString& boxId)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[information]\nboxid=%1\n"
                              "[num1]\noffset=0\nx1=10\ny1=10\nx2=45\ny2=90\nrotate=0\n"
                              "[num2]\noffset=0\nx1=55\ny1=10\nx2=90\ny2=90\nrotate=0\n")
                   .arg(boxId)
                   .toUtf8());
}

} // namespace lumora::testing
