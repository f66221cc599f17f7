#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora {

class BaseThumbnailItem;

// The data a thumbnail grid puts on a drag: a keyed archive whose root is either the file paths
// of the dragged items or the items themselves. Payloads arrive from anywhere (another program can
// offer the same MIME type), so decoding is bounded and typed: only strings or items of the class
// the receiver names are ever made, and a payload not written by this running application is
// refused.
struct ThumbnailDragPayload {
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxEntries = 100000;
    static constexpr qsizetype kMaxPathLength = 4096;

    // One MIME type per drag type ("BaseThumbnailDragging" -> "application/x-lumora-BaseThumbnailDragging").
    static QString mimeType(const QString& draggingType);

    static QByteArray encodePaths(const QString& draggingType, const QStringList& paths);
    static QByteArray encodeItems(const QString& draggingType, const QList<const BaseThumbnailItem*>& items);

    using ItemFactory = std::function<std::unique_ptr<BaseThumbnailItem>()>;
    struct Decoded {
        bool isPaths = true;
        QStringList paths;
        std::vector<std::unique_ptr<BaseThumbnailItem>> items;
    };
    // Nothing (and the reason in `error`) for data that is not a payload of `draggingType` written
    // by this process, is too large, or holds anything but what its kind allows. Items are made by
    // `factory`; without one, item payloads are refused.
    static std::optional<Decoded> decode(const QString& draggingType, const QByteArray& data,
                                         const ItemFactory& factory, QString* error = nullptr);

    // The random mark of this run that every payload carries.
    static QByteArray sourceToken();
};

} // namespace lumora
