#pragma once

#include "foundation/progress/PIController.h"

#include <QVariantList>

#include <memory>
#include <vector>

namespace lumora {

class KROAlbumObject;
class KROOrganizerData;
class KROPageObject;

// Fills a new, empty book of another product with the pages of the old one: each kept old page
// goes to the first free new page of its layout, or of the layouts its conversion rules name.
// The old pages are only read, so after a stop (result false) the caller still has the old book
// whole and should keep it, dropping the partly filled new one.
class ConvertBookPIController : public PIController {
    Q_OBJECT
public:
    static constexpr int kModalAbortCode = -1001;
    using OrganizerEntries = std::vector<std::shared_ptr<KROOrganizerData>>;

    explicit ConvertBookPIController(QWidget* parent = nullptr);
    ~ConvertBookPIController() override;

    // The old book's pages in page order; they must outlive the run.
    void setPageArray(const std::vector<const KROPageObject*>& pages) { _pageArray = pages; }
    void setAlbumObject(KROAlbumObject* album) { _album = album; }
    void setDeletePageArray(const QVariantList& indexes) { _deletePageArray = indexes; }
    void setConvRuleArray(const QVariantList& rules) { _convRuleArray = rules; }
    void setOrganizerThumnailAndSorted(const OrganizerEntries& thumbnails, const std::vector<OrganizerEntries>& sorted)
    {
        _organizerThumbnail = thumbnails;
        _organizerSorted = sorted;
    }
    void setCutFinishMsg(bool cut) { _cutFinishMsg = cut; }

    // The worker operation (its input is not read): true when every kept page was processed.
    bool convertBook(const QVariant& input);
    // Converts the old page onto the first free new page of that layout (compared without
    // regard to case); false when none is free and the content was dropped.
    bool convPage(const KROPageObject& page, const QString& fileId);
    // The old page indexes whose content found no free page for some layout, in order.
    const std::vector<qint64>& droppedPages() const { return _droppedPages; }

protected:
    void setControllTitlrString() override;
    void setControllStateEndString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;

private:
    std::vector<const KROPageObject*> _pageArray;
    KROAlbumObject* _album = nullptr;
    QVariantList _deletePageArray;
    QVariantList _convRuleArray;
    std::vector<qint64> _convertedPages;
    OrganizerEntries _organizerThumbnail;
    std::vector<OrganizerEntries> _organizerSorted;
    bool _cutFinishMsg = false;
    std::vector<qint64> _droppedPages;
    qint64 _currentOldPage = -1;
};

} // namespace lumora
