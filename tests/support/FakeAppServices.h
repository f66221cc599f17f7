#pragma once

#include "foundation/AppServices.h"

#include <QVariantMap>

namespace lumora::testing {

// A settable stand-in for the application shell. Installed for the whole test run by the test
// main; tests change its fields and call reset() when done.
class FakeAppServices : public AppServices {
public:
    QVariantMap systemSettings;
    QVariantMap newsInfo;
    int pageNumber = -1;
    bool testMode = false;
    KROAlbumServices* album = nullptr;

    QVariantMap systemSettingKRODic() const override { return systemSettings; }
    qint64 defaultConfigurationIntData(const QString& section, const QString& key) const override
    {
        return systemSettings.value(section).toMap().value(key).toLongLong();
    }
    QVariantMap getNewsInfo(const QString& name) override { return newsInfo.value(name).toMap(); }
    int shownPageNumber() const override { return pageNumber; }
    bool isTestMode() const override { return testMode; }
    KROAlbumServices* getAlbumObject() const override { return album; }

    void reset() { *this = FakeAppServices(); }

    static FakeAppServices& shared();
};

} // namespace lumora::testing
