/*
 * Gives each test built on it a freshly started sample print service and known settings. The fake
 * app services, the user defaults and the files on disk outlive a single test, so they are cleared
 * both before and after it. The service starts first, because its address goes into the settings,
 * and is released last.
 */
#pragma once

#include "foundation/utils/KROUtilsPaths.h"
#include "platform/UserDefaults.h"
#include "support/FakeAppServices.h"
#include "support/SamplePrintService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace lumora::testing {

// The sample print service on loopback, the settings' "URL" "LINK" pointing at it, version
// 1.0.0.1 and the product T/S/P; every material folder and property list starts empty.
class MaterialServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        service_ = std::make_unique<SamplePrintService>();
        // A failure here ends SetUp; googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(service_->start());
        FakeAppServices& fake = FakeAppServices::shared();
        // Resetting before the assignments keeps values of an earlier test from remaining beside
        // the new ones.
        fake.reset();
        fake.systemSettings = {{QStringLiteral("URL"), QVariantMap{{QStringLiteral("LINK"), service_->interfaceUrl()}}}};
        fake.systemValues = {{QStringLiteral("version-major"), QStringLiteral("1")},
                             {QStringLiteral("version-minor"), QStringLiteral("0")},
                             {QStringLiteral("version-revision"), QStringLiteral("0")},
                             {QStringLiteral("version-build"), QStringLiteral("1")}};
        UserDefaults::standard().setObject(QStringLiteral("BookAttributes"),
                                           QVariantMap{{QStringLiteral("BookTypeKey"), QStringLiteral("T")},
                                                       {QStringLiteral("SizeKey"), QStringLiteral("S")},
                                                       {QStringLiteral("PageKey"), QStringLiteral("P")}});
        clearMaterialFiles();
    }

    void TearDown() override
    {
        clearMaterialFiles();
        UserDefaults::standard().remove(QStringLiteral("BookAttributes"));
        FakeAppServices::shared().reset();
        service_.reset();
    }

    // Results are ignored on purpose of a clean start: removing a folder or file that does not
    // exist merely returns false.
    static void clearMaterialFiles()
    {
        QDir(KROUtilsPaths::materialListPath()).removeRecursively();
        QFile::remove(KROUtilsPaths::cacheMaterialInfoPlistPath());
        QFile::remove(KROUtilsPaths::favoriteMaterialInfoPlistPath());
        QFile::remove(KROUtilsPaths::cacheTemplateGroupInfoPlistPath());
    }

    // Valid only between SetUp and TearDown, since the pointer is null outside them.
    SamplePrintService& service() { return *service_; }
    // The interface requests of one command, in order.
    QStringList requestsOf(const QString& command) const
    {
        // The closing "&" keeps a command from matching a longer one that begins with the same
        // letters.
        return service_->interfaceRequests().filter(QStringLiteral("CMD=") + command + QLatin1Char('&'));
    }

private:
    std::unique_ptr<SamplePrintService> service_;
};

} // namespace lumora::testing
