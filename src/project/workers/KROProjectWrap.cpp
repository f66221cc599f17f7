/*
 * Saves or loads single pages of an album through a newly created project engine. Both calls clear
 * the old error text, check the page indexes against the album, set up the engine and turn its
 * integer result into a bool, where 0 means failure. The error text comes from the engine once it
 * has run, or from a localized message when the call is refused earlier.
 */
#include "project/workers/KROProjectWrap.h"

#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"
#include "project/workers/ProjectEngine.h"

namespace lumora {

namespace {

QString missingEngineText() { return localizedString(QStringLiteral("STR_ERROR_PAGE_SAVE_DETAIL")); }

} // namespace

bool KROProjectWrap::savePageData(const QString& path, const QString& rootPath, qint64 pageIndex,
                                  ProjectSaveLoadPIController* progressCon, int eventType, qint64 saveMode)
{
    _errMsg.clear();
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::create();
    if (!engine || !_album || pageIndex < 0 || pageIndex >= qint64(_album->pageObjects().size())) {
        _errMsg = missingEngineText();
        return false;
    }
    engine->setAlbum(_album);
    engine->setSaveMode(saveMode);
    engine->setProgressController(progressCon);
    // The engine has its own event numbers: 3 becomes 4 here, and any other value becomes 6.
    const int result = engine->SavePageData(path, rootPath, pageIndex, eventType == 3 ? 4 : 6);
    _errMsg = engine->errorText();
    return result != 0;
}

bool KROProjectWrap::loadPageData(const QString& path, const QVariantList& selectPageArray,
                                  ProjectSaveLoadPIController* progressCon, int eventType)
{
    _errMsg.clear();
    std::vector<qint64> indexes;
    // Without an album the count is 0, so any selected index is refused below; an empty selection
    // gets as far as the album test.
    const qint64 count = _album ? qint64(_album->pageObjects().size()) : 0;
    for (const QVariant& value : selectPageArray) {
        bool ok = false;
        const qint64 index = value.toLongLong(&ok);
        // One unusable entry refuses the whole selection before an engine exists, so no page is
        // loaded from a partly valid list.
        if (!ok || index < 0 || index >= count) {
            _errMsg = localizedString(QStringLiteral("STR_PAGE_REPLACE_WARNING_LOAD_DATA"));
            return false;
        }
        indexes.push_back(index);
    }
    std::unique_ptr<ProjectEngine> engine = ProjectEngine::create();
    if (!engine || !_album) {
        _errMsg = missingEngineText();
        return false;
    }
    engine->setAlbum(_album);
    engine->setProgressController(progressCon);
    // Loading maps differently from saving: 4 becomes 5, and any other value becomes 6.
    const int result = engine->LoadPageData(path, indexes, eventType == 4 ? 5 : 6);
    _errMsg = engine->errorText();
    return result != 0;
}

} // namespace lumora
