#pragma once

#include <QString>

#include <optional>

namespace lumora {

class KROAlbumObject;

// The books of an order as the application shell keeps them: the open book (album 0) and the
// order albums the order windows load beside it (1, 2, ...). The application delegate answers;
// the order windows reach it through `LOROrderServices::instance()`.
class LOROrderAlbumServices {
public:
    virtual ~LOROrderAlbumServices() = default;

    // Order album n: 0 the open book, n >= 1 the n-th loaded order album; null when there is none.
    virtual const KROAlbumObject* orderAlubum(qint64 n) const = 0;
    // 1 for the open book plus the number of loaded order albums.
    virtual qint64 orderAlubumCnt() const = 0;
    // "orderAdd" with "orderAddValue" n: asks for a project and loads it as order album n. A
    // file that is already in the order (the open book's or an order album's) is refused with
    // an alert and nothing is posted; otherwise "orderAddComplet" follows with
    // "orderAddCompletValue" true when the book loaded, false when cancelled or not loaded.
    virtual void addOderAlbumObj(qint64 n) = 0;
    // "orderDelete" with "orderDeleteValue" i: drops the i-th order album when at least i are
    // loaded.
    virtual void cancelOderAlbumObj(qint64 i) = 0;
    // Loads the project at `path` as order album `index` (replacing the one there, or appended
    // after the last) with a snapshot of its book attributes and definition paths as its
    // user-definition dictionary; the open book and its definitions stay as they were. False
    // when the project does not load.
    virtual bool loadOrderAlbumObject(const QString& path, qint64 index) = 0;
    // A definition parameter resolved for order album `index`: "%booktype", "%size", "%page",
    // "%finish", "%colorspace" and "%cover_finish" from that album's book attributes, other
    // "%name" from the named system values, "#...[%name]..." through the character-set table;
    // other texts unchanged. Nothing when a name has no value or "]" is missing.
    virtual std::optional<QString> getStrFromOrderParamElement(const QString& param, qint64 index) const = 0;
    // Whether "orderAdd" and "orderDelete" are answered: only while an order window runs.
    virtual void observeOrderAlbumRequests(bool on) = 0;
};

} // namespace lumora
