#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace lumora::printservice {

// The material commands of the sample service, answered from "service/materials/<kind>/" of the
// data folder: "GETCATEGORY" the kind's "category.xml"; "GETITEM" the "item" elements of its
// "items.xml" that belong to the asked category (all of them for "000"); "GETTEMPLATEGROUP_LIST"
// "Template/grouplist.xml"; "GETTEMPLATEGROUP_DETAIL" "Template/detail/<GROUP_ID>.xml";
// "GETTEMPLATE" "Template/template/<GROUP_ID>_<BTYPE>_<BSIZE>.xml". The kind comes from "PARAM". Nothing for any other command; a reply
// of value "1" for an unknown kind or a missing file.
std::optional<QByteArray> materialReply(const QString& dataFolder, const QString& command,
                                        const std::function<QString(const char* key)>& parameter);

} // namespace lumora::printservice
