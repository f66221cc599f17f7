// The template project: a project file whose pictures are watermarked copies of limited size.
#include "project/engine/CProject.h"

#include "foundation/AppServices.h"
#include "foundation/utils/KROUtils.h"
#include "model/album/KROAlbumObject.h"
#include "model/page/KROPageObject.h"
#include "objects/KROBoxObject.h"
#include "platform/text/Font.h"

#include <QColor>
#include <QFile>

namespace lumora {

namespace {

struct TemplateWatermark {
    double fontSize = -1;
    double fontPercent = 1.0;
    QString fontName;
    QColor textColor{64, 64, 64};
    QColor borderColor{255, 255, 255};
    double borderWidth = 10;
    double width = 0, height = 0;
    QString widthUnit, heightUnit;
};

// A missing, non-numeric or out-of-range part gives the fallback: for TEXT_COLOR_R, "300" and
// "abc" both give 64, while " 128 " is trimmed and gives 128.
int tplColorPart(const QVariantMap& section, const char* key, int fallback)
{
    bool ok = false;
    const int value = section.value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 255 ? value : fallback;
}

TemplateWatermark tplSettings(const QString& watermark)
{
    // Without the services the section is an empty map, so the code below runs unchanged and ends
    // at the defaults.
    AppServices* services = AppServices::instance();
    const QVariantMap section =
        services ? services->systemSettingKRODic().value(QStringLiteral("TEMPLATE_SAVE")).toMap() : QVariantMap();
    TemplateWatermark w;
    const QString size = section.value(QStringLiteral("TEXT_FONT_SIZE")).toString().trimmed();
    // "auto" in any letter case counts as no size, like an empty value. A value of 50 with the
    // unit % gives fontPercent 0.5, 24 with another unit gives fontSize 24, and 0.5 without %
    // changes neither.
    if (!size.isEmpty() && size.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0) {
        double value = 0;
        QString unit;
        if (KROUtils::getValueAndUnit(&value, &unit, size, false, true, false)) {
            if (unit.trimmed() == QLatin1String("%"))
                w.fontPercent = value / 100;
            else if (value >= 1)
                w.fontSize = value;
        }
    }
    const QString name = section.value(QStringLiteral("TEXT_FONT_NAME")).toString().trimmed();
    // The default font is chosen from the watermark text itself; a configured name replaces it
    // only if that font exists here.
    w.fontName = KROUtils::fontNameForString(watermark);
    if (!name.isEmpty() && name.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0 &&
        text::Font::exists(name))
        w.fontName = name;
    w.textColor = QColor(tplColorPart(section, "TEXT_COLOR_R", 64), tplColorPart(section, "TEXT_COLOR_G", 64),
                         tplColorPart(section, "TEXT_COLOR_B", 64));
    w.borderColor = QColor(tplColorPart(section, "EDGE_COLOR_R", 255), tplColorPart(section, "EDGE_COLOR_G", 255),
                           tplColorPart(section, "EDGE_COLOR_B", 255));
    bool ok = false;
    const int edge = section.value(QStringLiteral("EDGE_SIZE")).toString().trimmed().toInt(&ok);
    // Only a whole number from 1 up is taken: "0" and "2.5" both give 10.
    w.borderWidth = ok && edge >= 1 ? edge : 10;
    KROUtils::getValueAndUnit(&w.width, &w.widthUnit, section.value(QStringLiteral("JPEG_WIDTH")).toString(), false,
                              true, false);
    KROUtils::getValueAndUnit(&w.height, &w.heightUnit, section.value(QStringLiteral("JPEG_HEIGHT")).toString(),
                              false, true, false);
    // tplLimit compares the whole unit, so blanks around "%" or "pixel" would make the limit go
    // unnoticed.
    w.widthUnit = w.widthUnit.trimmed();
    w.heightUnit = w.heightUnit.trimmed();
    return w;
}

// Both units must be of the same sort for a limit to apply. With 50 % each way, a 4000 x 3000
// picture gives 2000 x 1500; one side in pixels and the other in percent gives the picture's own
// size.
gfx::Size tplLimit(const TemplateWatermark& w, const gfx::Size& picture)
{
    const auto is = [](const QString& unit, const char* name) {
        return unit.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is(w.widthUnit, "pixel") && is(w.heightUnit, "pixel"))
        return gfx::Size{w.width, w.height};
    if (w.widthUnit == QLatin1String("%") && w.heightUnit == QLatin1String("%"))
        return gfx::Size{picture.width * w.width / 100, picture.height * w.height / 100};
    return picture;
}

} // namespace

// Swaps the pictures of the live album for watermarked copies, runs the ordinary SaveProject on it
// and then swaps them back. The album is changed while the save runs, so every path after the
// first swap must reach the restoring loop at the end.
bool CProject::SaveTemplateProject(const QString& path, const QString& targetBasePath, const QString& watermark,
                                   bool lock)
{
    m_bTemplate = true;
    if (!m_pAlbum) {
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_SAVE");
        return false;
    }
    const TemplateWatermark w = tplSettings(watermark);
    struct Swapped {
        KROBoxObject* box;
        QString copy;
        QString formerPath;
    };
    // Holds only boxes whose path was really changed, so a failure halfway through the pages
    // undoes just those.
    std::vector<Swapped> swapped;
    bool copiesMade = true;
    for (const auto& page : m_pAlbum->pageObjects()) {
        if (!page || !copiesMade)
            continue;
        for (KROObject* object : page->getObjectArray()) {
            auto* box = dynamic_cast<KROBoxObject*>(object);
            if (!box || object->objectType() != kObjectTypeBox || box->imagePath().isEmpty())
                continue;
            // Locked boxes get a copy only when lock is true; otherwise they keep their own
            // picture in the save.
            if (box->isLocked() && !lock)
                continue;
            const QString copy =
                KROUtils::appUserRootFolderPath() + QStringLiteral("/cache/") + KROUtils::stringWithUUID() + QStringLiteral(".png");
            KROUtils::makeDirectoryFromFilePath(copy);
            // A copy that is not there would leave the box without its picture in the template,
            // and the full-size picture must not go in its place: the save fails instead.
            if (!box->outputImage(copy, tplLimit(w, box->imageSizeReal()), watermark, w.fontName, w.fontSize,
                                  w.fontPercent, w.textColor, w.borderColor, w.borderWidth)) {
                QFile::remove(copy);
                copiesMade = false;
                break;
            }
            // No readable picture: nothing was written and the box is saved as it is.
            if (!QFile::exists(copy))
                continue;
            // The former path has to be noted before setImagePathOriginalPath replaces it, as it
            // is needed for the way back.
            swapped.push_back({box, copy, box->imagePath()});
            box->releaseWithoutMinimumInfo();
            box->setImagePathOriginalPath(copy, box->imageOriginalPath());
        }
    }
    bool result = false;
    if (copiesMade)
        result = SaveProject(path, targetBasePath);
    else
        m_strErrorText = QStringLiteral("STR_ERROR_PROJECT_SAVE");
    m_pAlbum->setSaveMode(m_nTemplateSaveMode);
    // Runs after a failed save too. A box that no longer points at its copy has been given another
    // path meanwhile and is left alone, but the copy's file is removed either way.
    for (const Swapped& entry : swapped) {
        if (entry.box->imagePath() == entry.copy) {
            entry.box->releaseWithoutMinimumInfo();
            entry.box->setImagePathOriginalPath(entry.formerPath, entry.box->imageOriginalPath());
        }
        QFile::remove(entry.copy);
    }
    return result;
}

} // namespace lumora
