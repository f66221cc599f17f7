#pragma once

#include <QString>

#include <memory>

namespace lumora {

class LORMaterialData;

// Receives the material manager's download reports. Every call arrives on the downloading thread:
// an implementer hands interface work to the main thread itself.
class LORMaterialManagerDelegate {
public:
    virtual ~LORMaterialManagerDelegate() = default;
    // One thumbnail download of a material of that kind ended.
    virtual void onDownloadMaterial(const std::shared_ptr<LORMaterialData>& material, qint64 downloadType,
                                    bool success) = 0;
    // A template's title image download ended.
    virtual void onDownloadTemplateInfo(const std::shared_ptr<LORMaterialData>& material, const QString& filePath,
                                        bool success) = 0;
    // One page preview download of a template ended.
    virtual void onDownloadTemplatePagePreviewData(const std::shared_ptr<LORMaterialData>& material,
                                                   const QString& filePath, bool success) = 0;
};

} // namespace lumora
