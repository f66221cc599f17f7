#pragma once

#include "order/records/LOROrderAlbumServices.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace lumora {

// What the order client and the order windows ask of the application shell, with the books of
// the order. The application delegate implements it and installs itself; tests install a fake.
class LOROrderServices : public LOROrderAlbumServices {
public:
    virtual ~LOROrderServices() = default;

    // The preferences window on its user-information tab, run modally: 1 when the user confirmed
    // it (the account is stored), 0 when cancelled or closed, -1 when it cannot be made.
    virtual int runUserInfoPreferences() = 0;
    // Named values that take precedence over the others while an order is executed, and their end.
    virtual void setSystemValueTmp(const QVariantMap& values) = 0;
    virtual void releaseSystemValueTmp() = 0;
    // The service's banners of the chosen product: "val" -> {"link", "img", "checksum"}, each
    // "val" appended to `vals` in reply order; nothing when the query failed.
    virtual std::optional<QVariantMap> getBannerInfo(QStringList* vals) = 0;
    // The purpose code and the club box (1 or 0) the banner queries send, as the order wizard's
    // book check leaves them.
    virtual void setBannerPurpose(qint64 purpose) = 0;
    virtual void setBannerWeb(qint64 web) = 0;

    static LOROrderServices* instance();
    static void setInstance(LOROrderServices* services);
};

} // namespace lumora
