/*
 * Turns document attributes into numbers, colors and file paths, giving 0 or an empty string for
 * values it refuses. decorationFile ties the path helpers together: the save mode and template
 * flag decide whether a picture keeps its linked path, is copied from the base folder into the
 * cache folder, or is decoded into a fresh file there. It reports through its pointer arguments
 * and can leave the decoder open, which the caller then feeds and finishes.
 */
#include "project/engine/PageDocumentInput.h"

#include "foundation/utils/KROUtils.h"
#include "platform/SafePath.h"
#include "project/engine/Base64FileDecoder.h"
#include "project/engine/Util.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace lumora {

int64_t PageDocumentInput::toInteger(const QString& text)
{
    bool ok = false;
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    // Text that is not a plain 64-bit integer is retried as a floating-point number: "12.7" gives
    // 12, "1e3" gives 1000 and "abc" gives 0.
    const double value = toNumber(text);
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int64_t range is undefined, so values are clamped just short
    // of the limit, which is about 9.223e18.
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

double PageDocumentInput::toNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

bool PageDocumentInput::setUnlessFalse(const Attributes& a, const char* key)
{
    const auto found = a.constFind(QLatin1String(key));
    return found == a.constEnd() || *found == QLatin1String("true");
}

uint64_t PageDocumentInput::colorValue(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return Util::ConvColor2COLORREF(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString PageDocumentInput::safeExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Rejects both a name without a dot (-1) and one whose only dot comes first (0), such as
    // ".png".
    if (dot < 1)
        return {};
    const QString extension = name.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > kMaxExtensionLength)
        return {};
    // isLetterOrNumber also accepts letters of other scripts, hence the separate ASCII test.
    for (const QChar c : extension)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    return QLatin1Char('.') + extension;
}

QString PageDocumentInput::freshFileIn(const QString& folder, const QString& extension)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    // Only the name is made here; the file itself comes into being when the caller copies or
    // decodes into it.
    return folder + QLatin1Char('/') + KROUtils::stringWithUUID() + extension;
}

QString PageDocumentInput::linkedPicture(const QString& value)
{
    if (value.isEmpty() || value.contains(QChar(0)) || !QDir::isAbsolutePath(value))
        return {};
    const QFileInfo info(value);
    // A path that does not exist passes, so a link to a missing picture is kept; an existing
    // folder does not.
    if (info.exists() && !info.isFile())
        return {};
    return value;
}

QString PageDocumentInput::pictureInsideFolder(const QString& baseFolder, const QString& value)
{
    if (baseFolder.isEmpty() || value.isEmpty() || value.contains(QChar(0)))
        return {};
    QString relative = value;
    // Stored values may begin with a slash although they are relative: "/a/Picture/b.png" becomes
    // "a/Picture/b.png" before the join.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const std::optional<QString> joined = safeJoinPath(baseFolder, relative, true);
    if (!joined)
        return {};
    const QFileInfo info(*joined);
    // A link inside the folder could still lead out of it.
    if (!info.isFile() || info.isSymLink())
        return {};
    return *joined;
}

QString PageDocumentInput::missingPictureInsideFolder(const QString& baseFolder, const QString& value)
{
    if (baseFolder.isEmpty() || value.isEmpty() || value.contains(QChar(0)))
        return {};
    QString relative = value;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const std::optional<QString> joined = safeJoinPath(baseFolder, relative, true);
    if (!joined)
        return {};
    const QFileInfo info(*joined);
    // exists() follows links and is false for a dangling one, so links need their own test to be
    // refused.
    return info.exists() || info.isSymLink() ? QString() : *joined;
}

QString PageDocumentInput::copyIntoFolder(const QString& source, const QString& folder, const QString& extension)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return {};
    const QString target = freshFileIn(folder, extension);
    if (target.isEmpty())
        return {};
    const QByteArray from = source.toUtf8();
    const QByteArray to = target.toUtf8();
    if (!Util::CopyFile(std::string_view(from.constData(), size_t(from.size())),
                        std::string_view(to.constData(), size_t(to.size()))))
        return {};
    return target;
}

QString PageDocumentInput::decorationFile(const Attributes& a, const DecorationContext& context, bool singleValue,
                                          Base64FileDecoder& decoder, bool* isTemplate, int64_t* splitCount)
{
    const QString format = text(a, "format-type");
    const QString value = text(a, "value");
    const QString extension = safeExtension(text(a, "name"));
    // An entry's own template attribute overrides the set's default, even when it says something
    // other than "true".
    const bool templ = a.contains(QStringLiteral("template")) ? setWhenTrue(a, "template") : context.setTemplate;
    *isTemplate = templ;
    *splitCount = 0;
    // Must come before the mode is read below, so that the entry that settles the mode is itself
    // treated as embedded.
    if (*context.saveMode == -1 && format == QLatin1String("base64"))
        *context.saveMode = 1;
    const int32_t mode = *context.saveMode;
    // Templates skip this block and are read as embedded data in every save mode. For the rest, 2
    // keeps the link, 3 copies the file, and other modes except 1 give no path.
    if (mode != 1 && !templ) {
        if (mode == 2)
            return linkedPicture(value);
        if (mode == 3) {
            const QString inside = pictureInsideFolder(context.baseFolder, value);
            return inside.isEmpty() ? QString() : copyIntoFolder(inside, context.cacheFolder, extension);
        }
        return {};
    }
    if (singleValue) {
        if (value.isEmpty())
            return {};
        const QString file = freshFileIn(context.cacheFolder, extension);
        if (!file.isEmpty())
            Base64FileDecoder::decodeText(value, file);
        return file;
    }
    *splitCount = integer(a, "split-count");
    // Without pieces to come, no file name is made and the decoder stays closed, which tells the
    // caller to ignore piece text.
    if (*splitCount <= 0)
        return {};
    const QString file = freshFileIn(context.cacheFolder, extension);
    if (!file.isEmpty())
        decoder.open(file);
    return file;
}

} // namespace lumora
