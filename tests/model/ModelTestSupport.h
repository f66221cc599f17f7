#pragma once

#include "foundation/codec/KROSha256.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"
#include "support/TempDir.h"

#include <QDir>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace lumora::testing {

// The shipped book definitions.
inline QString shippedSpec(const QString& name)
{
    return KROUtilsPaths::xmlOriginalRootFolderPath() + QStringLiteral("/books/") + name;
}

inline QVariantMap product(const QString& bookType, const QString& size, const QString& page,
                           const QString& finish = QStringLiteral("GL"),
                           const QString& colorSpace = QStringLiteral("sRGB"))
{
    return {{QStringLiteral("BookTypeKey"), bookType},
            {QStringLiteral("SizeKey"), size},
            {QStringLiteral("PageKey"), page},
            {QStringLiteral("FinishKey"), finish},
            {QStringLiteral("ColorSpaceKey"), colorSpace}};
}

// A clean shell and product for each test; whatever a test sets goes again at its end.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeAppServices::shared().reset();
        setProduct(product(QStringLiteral("HC"), QStringLiteral("A4"), QStringLiteral("P8")));
    }
    void TearDown() override
    {
        FakeAppServices::shared().reset();
        UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
        QDir(KROUtilsPaths::xmlRootFolderPath()).removeRecursively();
    }

    static void setProduct(const QVariantMap& attributes)
    {
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"), attributes);
    }
    static FakeAppServices& shell() { return FakeAppServices::shared(); }

    // Writes the document and signs it; the checksum placeholder stands where the checksum goes.
    QString signedFile(const QString& name, const QString& document)
    {
        const QString path = dir.write(name, document.toUtf8());
        EXPECT_TRUE(KROSha256::writeXmlSHA256(path)) << name.toStdString();
        return path;
    }
    static QString placeholder() { return QString::fromLatin1(KROSha256::checksumPlaceholder().c_str()); }
    // A book definition whose root carries the placeholder checksum around `body`.
    static QString bookspec(const QString& body)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bookspec id=\"T\" version=\"1\" checksum=\"")
               + placeholder() + QStringLiteral("\">\n") + body + QStringLiteral("\n</bookspec>\n");
    }

    TempDir dir;
};

} // namespace lumora::testing
