#pragma once

#include <QString>

namespace lumora {

class KROAlbumObject;

// What the order client asks of the application shell. The application delegate implements it
// and installs itself; tests install a fake.
class LOROrderServices {
public:
    virtual ~LOROrderServices() = default;

    // The preferences window on its user-information tab, run modally: 1 when the user confirmed
    // it (the account is stored), 0 when cancelled or closed, -1 when it cannot be made.
    virtual int runUserInfoPreferences() = 0;
    // Order album n: 0 the open book, n >= 1 the n-th loaded order album; null when there is none.
    virtual const KROAlbumObject* orderAlubum(qint64 n) const = 0;

    static LOROrderServices* instance();
    static void setInstance(LOROrderServices* services);
};

} // namespace lumora
