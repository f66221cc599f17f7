/*
 * Converts a template group to and from a keyed archive and expands the line-break marks in
 * service texts. Expansion happens in the setters, before archiving, so decoding writes the
 * members directly.
 */
#include "materials/data/LORTemplateGroupData.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

// The mark is two characters, a backslash and the letter n. Splitting at it and joining with line
// feeds keeps empty parts, so a mark at the start or end of the text, or two in a row, each still
// become a line feed.
QString LORTemplateGroupData::withLineBreaks(const QString& text)
{
    // Text without a mark is returned unchanged, which also keeps a null string null.
    if (text.isNull() || !text.contains(QLatin1String("\\n")))
        return text;
    return text.split(QLatin1String("\\n")).join(QLatin1Char('\n'));
}

// The key names are the archive format and must match those in initWithCoder; a new member needs a
// line in both methods, or it is lost on a round trip.
void LORTemplateGroupData::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeString(groupName_, QStringLiteral("_groupName"));
    coder.encodeString(groupID_, QStringLiteral("_groupID"));
    coder.encodeString(thumbnailURL_, QStringLiteral("_thumbnailURL"));
    coder.encodeString(thumbnailPath_, QStringLiteral("_thumbnailPath"));
    coder.encodeString(toolTip_, QStringLiteral("_toolTip"));
    coder.encodeString(checksum_, QStringLiteral("_checksum"));
    coder.encodeBool(isNewly_, QStringLiteral("_isNewly"));
    coder.encodeString(message_, QStringLiteral("_message"));
    coder.encodeVariant(detailInfoDict_, QStringLiteral("_detailInfoDict"));
    coder.encodeString(templateItemCode_, QStringLiteral("_templateItemCode"));
    coder.encodeString(templateName_, QStringLiteral("_templateName"));
    coder.encodeString(templatePage_, QStringLiteral("_templatePage"));
    coder.encodeString(templateDataUrl_, QStringLiteral("_templateDataUrl"));
}

std::shared_ptr<LORTemplateGroupData> LORTemplateGroupData::initWithCoder(const KeyedUnarchiver& coder)
{
    auto data = std::make_shared<LORTemplateGroupData>();
    data->groupName_ = coder.decodeString(QStringLiteral("_groupName"));
    data->groupID_ = coder.decodeString(QStringLiteral("_groupID"));
    data->thumbnailURL_ = coder.decodeString(QStringLiteral("_thumbnailURL"));
    data->thumbnailPath_ = coder.decodeString(QStringLiteral("_thumbnailPath"));
    // Archived texts already hold their line breaks.
    data->toolTip_ = coder.decodeString(QStringLiteral("_toolTip"));
    data->checksum_ = coder.decodeString(QStringLiteral("_checksum"));
    data->isNewly_ = coder.decodeBool(QStringLiteral("_isNewly"));
    data->message_ = coder.decodeString(QStringLiteral("_message"));
    // toMap() gives an empty map when the archived value is absent or is not a map.
    data->detailInfoDict_ = coder.decodeVariant(QStringLiteral("_detailInfoDict")).toMap();
    data->templateItemCode_ = coder.decodeString(QStringLiteral("_templateItemCode"));
    data->templateName_ = coder.decodeString(QStringLiteral("_templateName"));
    data->templatePage_ = coder.decodeString(QStringLiteral("_templatePage"));
    data->templateDataUrl_ = coder.decodeString(QStringLiteral("_templateDataUrl"));
    return data;
}

} // namespace lumora
