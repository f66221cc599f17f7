#pragma once

#include "product/ProductSelectionHost.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <mutex>

namespace lumora::testing {

// A product-selection host that records what the window hands on.
class FakeProductHost : public ProductSelectionHost {
public:
    QVariantMap bookIndex;
    QStringList history;
    QVariantMap news;
    bool createAnswer = true;
    QVariantList results;
    QStringList openedUrls;
    QStringList alerts;
    QList<bool> topReports;
    std::function<bool(const QVariantMap&)> onCreate;

    QVariantMap productBookIndex() const override { return bookIndex; }
    bool createOrOpenBook(const QVariantMap& result) override
    {
        results.append(result);
        return onCreate ? onCreate(result) : createAnswer;
    }
    void setIsNewSelStepTopDialog(bool atTop) override { topReports.append(atTop); }
    QStringList openBookHistory() const override { return history; }
    void removeOpenedBookHistoryArray(const QString& path) override { history.removeAll(path); }
    QVariantMap getNewsInfo(const QString& kind, const std::atomic<bool>*) override
    {
        std::lock_guard<std::mutex> guard(newsMutex);
        return news.value(kind).toMap();
    }
    void openUrl(const QString& url) override { openedUrls.append(url); }
    void runAlert(const QString& title, const QString& message, const QString&, bool) override
    {
        alerts.append(title + QLatin1Char('|') + message);
    }

    std::mutex newsMutex;
};

} // namespace lumora::testing
