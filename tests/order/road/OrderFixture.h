#pragma once

#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderServices.h"
#include "support/FakeAppServices.h"

#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora {
class KROAlbumObject;
}

namespace lumora::testing {

// The shell as the order client sees it: an open book and the order albums beside it, the
// preferences window's answer; "%name" parameters resolved from `orderValues` of the book.
class FakeOrderServices : public LOROrderServices {
public:
    const KROAlbumObject* album = nullptr;
    std::vector<const KROAlbumObject*> orderAlbums; // order album n is entry n - 1
    std::vector<QVariantMap> orderValues;           // per order album, from 0
    std::function<int()> preferences;
    int preferencesRuns = 0;
    std::vector<qint64> addRequests;
    bool observing = false;

    int runUserInfoPreferences() override
    {
        ++preferencesRuns;
        return preferences ? preferences() : 0;
    }
    const KROAlbumObject* orderAlubum(qint64 n) const override
    {
        if (n == 0)
            return album;
        return n >= 1 && n <= qint64(orderAlbums.size()) ? orderAlbums[size_t(n - 1)] : nullptr;
    }
    qint64 orderAlubumCnt() const override { return 1 + qint64(orderAlbums.size()); }
    void addOderAlbumObj(qint64 n) override { addRequests.push_back(n); }
    void cancelOderAlbumObj(qint64 i) override
    {
        if (i >= 1 && i <= qint64(orderAlbums.size()))
            orderAlbums.erase(orderAlbums.begin() + (i - 1));
    }
    bool loadOrderAlbumObject(const QString&, qint64) override { return false; }
    std::optional<QString> getStrFromOrderParamElement(const QString& param, qint64 index) const override
    {
        if (!param.startsWith(QLatin1Char('%')))
            return param;
        if (index < 0 || index >= qint64(orderValues.size()) || !orderValues[size_t(index)].contains(param.mid(1)))
            return std::nullopt;
        return orderValues[size_t(index)].value(param.mid(1)).toString();
    }
    void observeOrderAlbumRequests(bool on) override { observing = on; }
    QVariantMap tmpValues;
    void setSystemValueTmp(const QVariantMap& values) override { tmpValues = values; }
    void releaseSystemValueTmp() override { tmpValues.clear(); }
    std::optional<QVariantMap> banners;
    QStringList bannerIds;
    std::optional<qint64> bannerPurpose;
    std::optional<qint64> bannerWeb;
    void setBannerPurpose(qint64 purpose) override { bannerPurpose = purpose; }
    void setBannerWeb(qint64 web) override { bannerWeb = web; }
    std::optional<QVariantMap> getBannerInfo(QStringList* vals) override
    {
        if (vals)
            *vals = bannerIds;
        return banners;
    }
};

// Every order test: alerts answered by `answer` and recorded, no real pauses between upload
// attempts (they are recorded), short time-outs, the settings' "URL" section as a test sets it,
// the order account in a secret store of the test's own.
class OrderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void setUrls(const QVariantMap& urls);
    void storeAccount(const QString& userId, const QString& password);

    std::vector<LOROrderAPI::Alert> alerts;
    std::function<int(const LOROrderAPI::Alert&)> answer; // the index of the button chosen; 0 unless set
    std::vector<int> pauses;
    FakeOrderServices shell;
    QTemporaryDir secrets;

private:
    LOROrderAPI::Tuning savedTuning_;
    QVariantMap savedSettings_;
};

} // namespace lumora::testing
