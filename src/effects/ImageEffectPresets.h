#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace lumora {

class ImageEffect;

// The named effect presets of the user: one list per effect kind in the preset property list,
// every change written back whole and atomically. The list of the shown kind is what the
// effect panel's preset table shows.
class ImageEffectPresets {
public:
    // Reports a problem to the user (title, message). Tests install their own so nothing blocks.
    using AlertHandler = std::function<void(const QString& title, const QString& message)>;
    // Asks a yes/no question (title, message, yes title, no title); true for yes.
    using ConfirmHandler =
        std::function<bool(const QString& title, const QString& message, const QString& yes, const QString& no)>;
    static void setAlertHandler(AlertHandler handler);
    static void setConfirmHandler(ConfirmHandler handler);
    static void alert(const QString& title, const QString& message);
    static bool confirm(const QString& title, const QString& message, const QString& yes, const QString& no);

    // The root key of a kind's list ("EffectNameDropShadow" ...); empty outside 0..4.
    static QString kindKey(int kind);

    // The user's preset file unless another path is given.
    explicit ImageEffectPresets(const QString& path = QString());

    const QString& path() const { return path_; }

    // Reads the whole file once. A missing file gives empty lists; an unreadable one gives empty
    // lists and an alert, and is left as it is until a list changes. False only for the latter.
    bool load();
    bool loadFailed() const { return loadFailed_; }

    const QVariantMap& allSaveListDic() const { return allSaveListDic_; }

    // The shown kind's presets and their names, in list order.
    void setSaveList(int kind);
    int shownKind() const { return shownKind_; }
    const QVariantList& saveListArray() const { return saveListArray_; }
    const QStringList& saveListNameArray() const { return saveListNameArray_; }

    // Stores the shown kind's list under its key and writes the whole file. A failed write is
    // reported through the alert; the lists keep the change.
    bool saveSaveList();
    // The same for the list of `kind` (a name typed on one tab is saved under that tab's kind).
    bool saveSaveListForKind(int kind, const QVariantList& list);

    // "T", then "T1", "T2" ... the first not among `names`.
    static QString untitledName(const QString& base, const QStringList& names);

    // The shown kind's values of `effect` as a preset's body (no "name").
    static QVariantMap currentImageEffectDic(const ImageEffect& effect, int kind);

    // Appends the effect's values of the shown kind as a new untitled preset; its row, or -1.
    int addPreset(const ImageEffect& effect);
    // Takes the row's preset into `effect` (the kind is switched on). False for a bad row.
    bool applyPreset(int row, ImageEffect& effect) const;
    // A name already in the list (the row's own included) changes nothing: false.
    bool renamePreset(int row, const QString& name);
    bool renamePresetOfKind(int kind, int row, const QString& name);
    bool deletePreset(int row);
    // Moves the rows above `dropRow` (0..count), one after another in ascending order.
    bool movePresets(QList<int> rows, int dropRow);

    // At start-up: copies the shared file when the user has none; after an update from a version
    // below 1.6.99.99 merges the shared tone presets into the user's file. Empty paths mean the
    // standard ones. False when a needed write failed.
    static bool checkImageEffectPlist(const QString& recordedVersion, const QString& userPath = QString(),
                                      const QString& sharedPath = QString());

private:
    QString path_;
    QVariantMap allSaveListDic_;
    QVariantList saveListArray_;
    QStringList saveListNameArray_;
    int shownKind_ = 0;
    bool loadFailed_ = false;
};

} // namespace lumora
