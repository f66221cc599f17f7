#pragma once

#include "order/road/LOROrderAPI.h"
#include "order/road/LOROrderServices.h"
#include "support/FakeAppServices.h"

#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumora {
class KROAlbumObject;
}

namespace lumora::testing {

// The shell as the order client sees it: an open book, the preferences window's answer.
class FakeOrderServices : public LOROrderServices {
public:
    const KROAlbumObject* album = nullptr;
    std::function<int()> preferences;
    int preferencesRuns = 0;

    int runUserInfoPreferences() override
    {
        ++preferencesRuns;
        return preferences ? preferences() : 0;
    }
    const KROAlbumObject* orderAlubum(qint64 n) const override { return n == 0 ? album : nullptr; }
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
