/*
 * Keeps named effect presets in a property list file, one list per effect kind, and converts
 * between an ImageEffect and the dictionaries stored there. Loading fills a map of all kinds, from
 * which the shown kind's list is copied into two parallel arrays, presets and names, where row n
 * of one belongs to row n of the other. Edits change those arrays, put the list back into the map
 * and write the whole file. Row numbers therefore refer to the kind last chosen with setSaveList.
 * Separately, a static check seeds or updates the user's file from a shared one, and messages go
 * through replaceable handlers.
 */
#include "effects/ImageEffectPresets.h"

#include "effects/ImageEffect.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "foundation/extensions/StringExtensions.h"
#include "platform/PropertyList.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// The handler lives in a function-local static, so one instance serves all preset objects and it
// exists before its first use, whatever the initialization order of other statics.
ImageEffectPresets::AlertHandler& alertHandler()
{
    static ImageEffectPresets::AlertHandler handler;
    return handler;
}

ImageEffectPresets::ConfirmHandler& confirmHandler()
{
    static ImageEffectPresets::ConfirmHandler handler;
    return handler;
}

QString nameOf(const QVariant& preset) { return preset.toMap().value(S("name")).toString(); }

// Version below which the shared tone presets are merged into the user's file.
constexpr const char* kToneMergeVersion = "1.6.99.99";

} // namespace

// Replaces the handler for the whole process; setting an empty one brings the message box back,
// because alert() tests the handler before calling it.
void ImageEffectPresets::setAlertHandler(AlertHandler handler) { alertHandler() = std::move(handler); }
void ImageEffectPresets::setConfirmHandler(ConfirmHandler handler) { confirmHandler() = std::move(handler); }

void ImageEffectPresets::alert(const QString& title, const QString& message)
{
    if (alertHandler()) {
        alertHandler()(title, message);
        return;
    }
    // QMessageBox needs a QApplication. With a plain QCoreApplication, or no application object at
    // all, the cast gives null and the message is dropped.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, title, message);
}

// Asks through the handler if one is set, otherwise through a modal box, and returns true only for
// the yes answer. Without a widget application nobody can be asked, so the answer is no.
bool ImageEffectPresets::confirm(const QString& title, const QString& message, const QString& yes,
                                 const QString& no)
{
    if (confirmHandler())
        return confirmHandler()(title, message, yes, no);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Warning, title, message);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    box.addButton(no, QMessageBox::RejectRole);
    // The yes button is the default, so pressing Enter confirms.
    box.setDefaultButton(yesButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

QString ImageEffectPresets::kindKey(int kind)
{
    // The order must match ImageEffect::Kind, since the kind is used directly as the index: kind 2
    // gives EffectNameTone. These strings are also the top-level keys of the file, so changing one
    // would orphan the presets saved under it.
    static const char* keys[] = {"EffectNameDropShadow", "EffectNameKeyLine", "EffectNameTone", "EffectNameOverlay",
                                 "EffectNameInvisible"};
    return kind >= 0 && kind < 5 ? S(keys[kind]) : QString();
}

ImageEffectPresets::ImageEffectPresets(const QString& path)
    : path_(path.isEmpty() ? KROUtilsPaths::imageEffectPlistPath() : path)
{
}

// A missing file is not an error: the lists are simply empty and the result is true. False means
// that a file exists but could not be read as a dictionary, which is also reported to the user.
bool ImageEffectPresets::load()
{
    allSaveListDic_.clear();
    loadFailed_ = false;
    if (QFileInfo::exists(path_)) {
        QString error;
        const auto root = PropertyList::read(path_, &error);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            allSaveListDic_ = root->toMap();
        } else {
            loadFailed_ = true;
            alert(localizedString(S("STR_COMMON_TITLE")),
                  localizedString(S("STR_EFFECT_SAVE_READ_ERROR")).replace(S("%@"), path_));
        }
    }
    // Runs after a failed read too, so that the arrays do not keep rows from an earlier load.
    setSaveList(shownKind_);
    return !loadFailed_;
}

// Rebuilds both arrays from the map, appending to them in pairs so that their rows stay aligned.
// Skipped entries take no row, so a row can be lower than the entry's position in the stored list.
void ImageEffectPresets::setSaveList(int kind)
{
    shownKind_ = kind;
    saveListArray_.clear();
    saveListNameArray_.clear();
    // A list that is not an array, or an entry that is not a dictionary, is skipped.
    const QVariant list = allSaveListDic_.value(kindKey(kind));
    if (list.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& preset : list.toList()) {
        if (preset.typeId() != QMetaType::QVariantMap)
            continue;
        saveListArray_.append(preset);
        saveListNameArray_.append(nameOf(preset));
    }
}

bool ImageEffectPresets::saveSaveList() { return saveSaveListForKind(shownKind_, saveListArray_); }

// Stores one kind's list in the map and writes the complete map, so the other kinds are written
// along with it. The map keeps the new list even when writing fails, in which case the user is
// alerted and the result is false.
bool ImageEffectPresets::saveSaveListForKind(int kind, const QVariantList& list)
{
    const QString key = kindKey(kind);
    if (key.isEmpty())
        return false;
    allSaveListDic_.insert(key, list);
    QString error;
    if (PropertyList::write(path_, allSaveListDic_, &error)) {
        // After a successful write the file holds a readable dictionary again, so an earlier load
        // failure no longer applies.
        loadFailed_ = false;
        return true;
    }
    alert(localizedString(S("STR_COMMON_TITLE")),
          localizedString(S("STR_EFFECT_SAVE_WRITE_ERROR")).replace(S("%@"), path_));
    return false;
}

// Returns the base name if it is free, otherwise the base with the lowest free number from 1 up.
// With "New" and "New1" taken, the result is "New2". The loop ends because the list of names is
// finite.
QString ImageEffectPresets::untitledName(const QString& base, const QStringList& names)
{
    if (!names.contains(base))
        return base;
    for (int i = 1;; ++i) {
        const QString candidate = base + QString::number(i);
        if (!names.contains(candidate))
            return candidate;
    }
}

// Builds the dictionary that setEffectFromDict reads back, holding only the values of the given
// kind. Reals are narrowed to float and colour components stay 16-bit integers. The preset name is
// not included; addPreset adds it. An unknown kind gives an empty dictionary.
QVariantMap ImageEffectPresets::currentImageEffectDic(const ImageEffect& e, int kind)
{
    QVariantMap d;
    auto real = [&](const char* key, double v) { d.insert(S(key), QVariant(float(v))); };
    auto component = [&](const char* key, uint16_t v) { d.insert(S(key), QVariant::fromValue<ushort>(v)); };
    auto flag = [&](const char* key, bool v) { d.insert(S(key), QVariant(v)); };
    switch (kind) {
    case ImageEffect::DropShadow:
        real("dropShadowSize", e.dropShadowSize);
        real("dropShadowRange", e.dropShadowRange);
        real("dropShadowAlpha", e.dropShadowAlpha);
        real("dropShadowSpread", e.dropShadowSpread);
        real("dropShadowAngles", e.dropShadowAngles);
        break;
    case ImageEffect::KeyLine:
        component("keylineColorR", e.keylineColor.red);
        component("keylineColorG", e.keylineColor.green);
        component("keylineColorB", e.keylineColor.blue);
        // The width is stored as a whole number with the fraction cut off, not rounded: 2.7
        // becomes 2.
        d.insert(S("keyLineWidth"), QVariant(int(std::trunc(e.keyLineWidth))));
        break;
    case ImageEffect::Tone: {
        d.insert(S("toneName"), S("ToneNameColor"));
        real("toneColorExposure", e.toneColorExposure);
        real("toneColorGamma", e.toneColorGamma);
        real("toneColorTone", e.toneColorTone);
        real("toneColorColor", e.toneColorColor);
        real("toneColorBright", e.toneColorBright);
        real("toneColorContrust", e.toneColorContrust);
        real("toneColorSharpe", e.toneColorSharpe);
        flag("toneColorUnify", e.toneColorUnify);
        const Channelmixer& m = e.channelmixer();
        for (const QString& key : Channelmixer::coefficientKeys())
            d.insert(key, QVariant(float(m.value(key))));
        flag("channelmixerMonochrome", m.channelmixerMonochrome);
        break;
    }
    case ImageEffect::Overlay:
        component("overlayColorR", e.overlayColor.red);
        component("overlayColorG", e.overlayColor.green);
        component("overlayColorB", e.overlayColor.blue);
        real("overlayApplyRate", e.overlayApplyRate);
        flag("overlayIsGradation", e.overlayIsGradation);
        real("overlayAngles", e.overlayAngles);
        real("overlayGradationRate", e.overlayGradationRate);
        real("overlayFadeinRate", e.overlayFadeinRate);
        break;
    case ImageEffect::Invisible:
        real("invisibleApplyRate", e.invisibleApplyRate);
        flag("invisibleIsGradation", e.invisibleIsGradation);
        real("invisibleAngles", e.invisibleAngles);
        real("invisibleGradationRate", e.invisibleGradationRate);
        real("invisibleFadeinRate", e.invisibleFadeinRate);
        break;
    default: break;
    }
    return d;
}

// Appends the effect's values for the shown kind under a free untitled name and returns the new
// row, or -1 if the shown kind has no key.
int ImageEffectPresets::addPreset(const ImageEffect& effect)
{
    if (kindKey(shownKind_).isEmpty())
        return -1;
    const QString name = untitledName(localizedString(S("STR_EFFECT_SAVE_NAME_UNTITLED")), saveListNameArray_);
    QVariantMap preset = currentImageEffectDic(effect, shownKind_);
    preset.insert(S("name"), name);
    saveListArray_.append(preset);
    saveSaveList();
    saveListNameArray_.append(name);
    return int(saveListArray_.size()) - 1;
}

// Hands the stored dictionary to the effect together with the shown kind, which tells it which
// values to take. The preset list and the file stay untouched.
bool ImageEffectPresets::applyPreset(int row, ImageEffect& effect) const
{
    if (row < 0 || row >= saveListArray_.size())
        return false;
    effect.setEffectFromDict(saveListArray_.at(row).toMap(), shownKind_);
    return true;
}

// Refuses a name that is already in the list. The row's own current name counts as well, so
// renaming to the same name returns false and writes nothing.
bool ImageEffectPresets::renamePreset(int row, const QString& name)
{
    if (row < 0 || row >= saveListArray_.size() || saveListNameArray_.contains(name))
        return false;
    saveListNameArray_[row] = name;
    QVariantMap preset = saveListArray_.at(row).toMap();
    preset.insert(S("name"), name);
    // The map taken from the array is a copy, so the renamed preset has to be put back before
    // saving.
    saveListArray_[row] = preset;
    saveSaveList();
    return true;
}

bool ImageEffectPresets::renamePresetOfKind(int kind, int row, const QString& name)
{
    if (kind == shownKind_)
        return renamePreset(row, name);
    // A name typed on a tab that is no longer shown goes into that tab's own list.
    QVariantList list;
    // Built with the same filter as setSaveList, so a row number taken while that tab was shown
    // still means the same preset here.
    QStringList names;
    const QVariant stored = allSaveListDic_.value(kindKey(kind));
    if (stored.typeId() == QMetaType::QVariantList)
        for (const QVariant& preset : stored.toList())
            if (preset.typeId() == QMetaType::QVariantMap) {
                list.append(preset);
                names.append(nameOf(preset));
            }
    if (row < 0 || row >= list.size() || names.contains(name))
        return false;
    QVariantMap preset = list.at(row).toMap();
    preset.insert(S("name"), name);
    list[row] = preset;
    saveSaveListForKind(kind, list);
    return true;
}

bool ImageEffectPresets::deletePreset(int row)
{
    if (row < 0 || row >= saveListArray_.size())
        return false;
    saveListArray_.removeAt(row);
    saveSaveList();
    saveListNameArray_.removeAt(row);
    return true;
}

// Moves the given rows, in ascending order, to the gap before dropRow; dropRow equal to the count
// means the end. Duplicate rows are merged first, and any row out of range rejects the whole move
// before anything changes.
bool ImageEffectPresets::movePresets(QList<int> rows, int dropRow)
{
    const int count = int(saveListArray_.size());
    if (dropRow < 0 || dropRow > count)
        return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty() || rows.front() < 0 || rows.back() >= count)
        return false;
    // Each dragged preset is found where the earlier moves left it, so several rows move as the
    // user picked them. A row dropped above itself (or just below) stays where it is.
    QList<int> order;
    // Holds the original row number of the preset now at each position. With A B C D, rows 0 and 2
    // and dropRow 4, the first move gives B C D A, and row 2 is then found at position 1. The
    // result is B D A C.
    for (int i = 0; i < count; ++i)
        order.append(i);
    int row = dropRow;
    for (const int index : rows) {
        const int from = int(order.indexOf(index));
        const QVariant preset = saveListArray_.takeAt(from);
        const QString name = saveListNameArray_.takeAt(from);
        order.removeAt(from);
        // Taking out a preset above the gap shifts the gap up by one, hence row - 1. The next
        // preset then goes directly after this one, which keeps the dragged rows together.
        const int to = from < row ? row - 1 : row;
        saveListArray_.insert(to, preset);
        saveListNameArray_.insert(to, name);
        order.insert(to, index);
        row = to + 1;
    }
    saveSaveList();
    return true;
}

// Prepares the user's file in two steps: it copies the shared file if the user has none, then
// merges the shared tone presets if the recorded version is older than the merge version. The
// result is false only when the copy or the final write fails.
bool ImageEffectPresets::checkImageEffectPlist(const QString& recordedVersion, const QString& userPathIn,
                                               const QString& sharedPathIn)
{
    const QString userPath = userPathIn.isEmpty() ? KROUtilsPaths::imageEffectPlistPath() : userPathIn;
    const QString sharedPath = sharedPathIn.isEmpty() ? KROUtilsPaths::imageEffectPlistOriginalPath() : sharedPathIn;
    bool ok = true;
    if (!QFileInfo::exists(userPath) && QFileInfo::exists(sharedPath)) {
        // QFile::copy does not create missing folders, so the target folder has to exist first.
        KROUtilsPaths::makeDirectoryFromFilePath(userPath);
        if (!QFile::copy(sharedPath, userPath)) {
            KROUtilsPaths::writeKROLog(S("Could not copy the shared effect presets to ") + userPath);
            ok = false;
        }
    }
    // No recorded version: no earlier launch whose presets could be outdated.
    if (recordedVersion.isEmpty() ||
        StringExtensions::compareVersion(S(kToneMergeVersion), recordedVersion) != OrderedDescending)
        return ok;

    const auto shared = PropertyList::read(sharedPath);
    if (!shared || shared->typeId() != QMetaType::QVariantMap)
        return ok; // nothing to merge
    QVariantMap user;
    if (QFileInfo::exists(userPath)) {
        const auto read = PropertyList::read(userPath);
        if (!read || read->typeId() != QMetaType::QVariantMap) {
            // Never replace a file we cannot read: the panel reports it when it opens.
            KROUtilsPaths::writeKROLog(S("Effect presets not merged, unreadable file ") + userPath);
            return ok;
        }
        user = read->toMap();
    }
    const QString toneKey = kindKey(ImageEffect::Tone);
    QVariantList merged;
    QStringList names;
    // Shared presets come first and win over user presets of the same name. Shared A, B and user
    // B, C give A, B, C, with B taken from the shared file.
    for (const QVariant& preset : shared->toMap().value(toneKey).toList())
        if (preset.typeId() == QMetaType::QVariantMap) {
            merged.append(preset);
            names.append(nameOf(preset));
        }
    for (const QVariant& preset : user.value(toneKey).toList())
        if (preset.typeId() == QMetaType::QVariantMap && !names.contains(nameOf(preset))) {
            merged.append(preset);
            names.append(nameOf(preset));
        }
    // Only the tone list is replaced; the user's lists for other kinds are written back as they
    // were read.
    user.insert(toneKey, merged);
    KROUtilsPaths::makeDirectoryFromFilePath(userPath);
    QString error;
    if (!PropertyList::write(userPath, user, &error)) {
        KROUtilsPaths::writeKROLog(S("Could not write the merged effect presets: ") + error);
        return false;
    }
    return ok;
}

} // namespace lumora
