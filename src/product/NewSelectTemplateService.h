#pragma once

#include <QString>

namespace lumora {

// The template route's service-interface queries: the group's details ("GETTEMPLATEGROUP_DETAIL")
// and the template of a group, type and size ("GETTEMPLATE"), their values percent-encoded. A
// reply is kept in the template group-list folder under a fixed name of its own, never under a
// name the reply suggests.
class NewSelectTemplateService {
public:
    NewSelectTemplateService() = delete;

    static constexpr const char* kDetailFileName = "groupdetail.xml";
    static constexpr const char* kTemplateFileName = "template.xml";

    static QString detailLinkPath(const QString& groupID);
    static QString templateLinkPath(const QString& groupID, const QString& bookType, const QString& bookSize);
    // Fetches the address (5 s, no cache) and writes a 2xx reply whole to the group-list folder
    // under `fileName`; the path, or empty when nothing usable came.
    static QString fetchReply(const QString& address, const char* fileName);
    // The four version values joined by ".".
    static QString applicationVersion();
};

} // namespace lumora
