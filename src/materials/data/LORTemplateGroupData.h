#pragma once

#include "materials/data/LORQueueData.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class KeyedArchiver;
class KeyedUnarchiver;

// One template group as the service lists it (GETTEMPLATEGROUP_LIST), plus what the new-book
// wizard fills in from the group's details (message, details per book shape, the chosen
// template). Its queue identity is the group name, not the identifier. Tool tip and message
// turn every backslash-n pair into a line break.
class LORTemplateGroupData : public LORQueueData {
public:
    QString dataID() const override { return groupName_; }

    std::shared_ptr<LORTemplateGroupData> copy() const { return std::make_shared<LORTemplateGroupData>(*this); }
    void encodeWithCoder(KeyedArchiver& coder) const;
    static std::shared_ptr<LORTemplateGroupData> initWithCoder(const KeyedUnarchiver& coder);

    const QString& groupName() const { return groupName_; }
    const QString& groupID() const { return groupID_; }
    const QString& thumbnailURL() const { return thumbnailURL_; }
    const QString& thumbnailPath() const { return thumbnailPath_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& checksum() const { return checksum_; }
    bool isNewly() const { return isNewly_; }
    const QString& message() const { return message_; }
    const QVariantMap& detailInfoDict() const { return detailInfoDict_; }
    const QString& templateItemCode() const { return templateItemCode_; }
    const QString& templateName() const { return templateName_; }
    const QString& templatePage() const { return templatePage_; }
    const QString& templateDataUrl() const { return templateDataUrl_; }

    void setGroupName(const QString& value) { groupName_ = value; }
    void setGroupID(const QString& value) { groupID_ = value; }
    void setThumbnailURL(const QString& value) { thumbnailURL_ = value; }
    void setThumbnailPath(const QString& value) { thumbnailPath_ = value; }
    void setToolTip(const QString& value) { toolTip_ = withLineBreaks(value); }
    void setChecksum(const QString& value) { checksum_ = value; }
    void setIsNewly(bool value) { isNewly_ = value; }
    void setMessage(const QString& value) { message_ = withLineBreaks(value); }
    void setDetailInfoDict(const QVariantMap& value) { detailInfoDict_ = value; }
    void setTemplateItemCode(const QString& value) { templateItemCode_ = value; }
    void setTemplateName(const QString& value) { templateName_ = value; }
    void setTemplatePage(const QString& value) { templatePage_ = value; }
    void setTemplateDataUrl(const QString& value) { templateDataUrl_ = value; }

    // Every two-character backslash-n sequence as a line feed; no text stays no text.
    static QString withLineBreaks(const QString& text);

private:
    QString groupName_;
    QString groupID_;
    QString thumbnailURL_;
    QString thumbnailPath_;
    QString toolTip_;
    QString checksum_;
    bool isNewly_ = false;
    QString message_;
    QVariantMap detailInfoDict_;
    QString templateItemCode_;
    QString templateName_;
    QString templatePage_;
    QString templateDataUrl_;
};

} // namespace lumora
