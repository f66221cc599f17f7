#pragma once

#include <QString>

namespace lumora {

// The order PDFs of a run that ended without cleaning up (killed, crashed): each run keeps its
// temporary files in a private folder "lumora-<pid>-XXXXXX" of the temporary folder, and an
// order writes its PDFs into a folder inside it: "pdf-XXXXXX" (the order road and the
// confirmation PDF), "order-XXXXXX" (the order wizard) or "order" (the order confirmation). At start, the order folders of
// runs whose process is gone are removed, then their run folder when it is left empty. Only
// folders of that naming, real folders (no links) owned by this user, are touched; a folder of
// a process that still runs (any process with that id: a reused id keeps it), or whose run
// still holds the folder's lock (a run in another process-id namespace), is left alone.
class LOROrderLeftovers {
public:
    LOROrderLeftovers() = delete;

    // Removes the leftovers below `temporaryFolder` (empty: the system's temporary folder);
    // the number of order folders removed.
    static int removeLeftoverOrderFolders(const QString& temporaryFolder = QString());
    // The process id a run folder's name carries; 0 for a name of another pattern.
    static qint64 runFolderProcess(const QString& name);
};

} // namespace lumora
