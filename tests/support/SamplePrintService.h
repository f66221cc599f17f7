#pragma once

#include "PrintService.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lumora::testing {

// The sample print service on a free port of 127.0.0.1, answering from a data folder of the
// test's own: "service/" starts as a copy of the shipped one, "root/" empty; tests write the
// replies and files they need.
class SamplePrintService {
public:
    SamplePrintService();
    ~SamplePrintService();

    bool start();
    printservice::PrintService& service() const { return *service_; }
    QString dataFolder() const { return dir_.path(); }
    // "http://127.0.0.1:<port>/if.php" and ".../order"
    QString interfaceUrl() const;
    QString orderUrl() const;
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;
    // Writes a file below the data folder ("service/news.xml", "root/office.xml", ...).
    QString write(const QString& relativePath, const QByteArray& bytes) const;
    // Lists products (at 2,000 a copy, 1,800 from ten copies) in the service's book index and
    // optional items (at 500, up to ten) in its option list, so its order registration prices
    // a test's own codes as it prices the shipped ones.
    void sellProducts(const QStringList& productCodes, const QStringList& optionCodes = {}) const;
    // The requests that reached the interface ("/if.php?...") in order.
    QStringList interfaceRequests() const;
    // A "LORSystem.lor" whose "URL" section points at this service.
    QByteArray systemSettings() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<printservice::PrintService> service_;
};

} // namespace lumora::testing
