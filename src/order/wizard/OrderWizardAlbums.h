#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace lumora {

class KROAlbumObject;

// The books of an order as the application shell keeps them (album 0 the open book, 1.. the
// order albums loaded beside it), seen from the wizard.
namespace OrderWizardAlbums {

const KROAlbumObject* album(qint64 index);
// The shell's count: 1 for the open book plus the order albums loaded beside it.
qint64 count();
// The album's user-definition dictionary; for the open book the user defaults' book
// attributes and definition paths under the same keys.
QVariantMap userDefDict(qint64 index);
// A definition parameter resolved for that album.
std::optional<QString> paramElement(const QString& param, qint64 index);
// Whether the shell answers "orderAdd" and "orderDelete": on while a wizard runs.
void observeRequests(bool on);

} // namespace OrderWizardAlbums

} // namespace lumora
