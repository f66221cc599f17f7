// Document hooks whose windows do not exist yet (page deletion, product change). Each answers
// "nothing chosen" until its window lands; whoever connects one replaces its entry here, so what
// is still missing stays in one place.
#include "app/delegate/KROAppllicationDelegate.h"

namespace lumora {

void KROAppllicationDelegate::installPendingDocumentHooks()
{
    docHooks_.isTabDraggingObject = [] { return false; };
    docHooks_.runPageDelete = [](qint64, const QVariantList&, QVariantList*) { return 0; };
    docHooks_.runChangeBookSelect = [](int) { return ChangeBookResult{}; };
}

} // namespace lumora
