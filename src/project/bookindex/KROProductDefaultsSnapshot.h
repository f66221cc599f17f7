#pragma once

#include <QVariantMap>

namespace lumora {

// The user-default keys that make a product the current one ("BookAttributes" and the four
// definition-file paths), taken when made and put back by restore(). An open that fails after it
// made the file's product current restores them, so the still open book keeps saving its own
// product.
class KROProductDefaultsSnapshot {
public:
    KROProductDefaultsSnapshot();
    // Puts every key back as it was (a key that was absent is removed) and synchronises.
    void restore() const;

private:
    QVariantMap saved_;
};

} // namespace lumora
