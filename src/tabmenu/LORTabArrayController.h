#pragma once

#include <QVariantList>
#include <QVariantMap>

namespace lumora {

// The tab list shared by the tab view, its controller and the panes: one entry per tab,
// {"tabType", "tabPath", "tabThumbSizeRate"}, and the index of the selected tab.
struct LORTabArrayController {
    QVariantList content;
    qint64 selectionIndex = 0;

    static QVariantMap entry(qint64 type, const QString& path, double rate)
    {
        return {{QStringLiteral("tabType"), type},
                {QStringLiteral("tabPath"), path},
                {QStringLiteral("tabThumbSizeRate"), float(rate)}};
    }
    // Replaces entry i (insert at i, then remove the one pushed to i + 1), keeping the selection.
    void replaceEntry(qint64 i, const QVariantMap& replacement)
    {
        if (i < 0 || i > content.size())
            return;
        const qint64 selection = selectionIndex;
        content.insert(i, replacement);
        selectionIndex = selection;
        if (i + 1 < content.size())
            content.removeAt(i + 1);
    }
};

} // namespace lumora
