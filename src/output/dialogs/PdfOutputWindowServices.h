#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace lumora {

class KROPageServices;

// What a PDF run started from the order-form dialog is handed.
struct PdfOutputJob {
    std::vector<KROPageServices*> pages;
    QVariantList fonts;
    QStringList xmlDefines;
    QVariantList orderFormDefines;
    QString saveFileName;
};

// What the output dialogs ask of the application shell: the named values, the configuration
// store's user information, the order-form and XML-format readers, the file panel and the PDF
// run. The application delegate provides it; tests install a fake.
class PdfOutputWindowServices {
public:
    virtual ~PdfOutputWindowServices() = default;

    // --- named values ---
    virtual std::optional<QString> getStrFromParamElement(const QString& text) const = 0;
    virtual void setSystemValueTmp(const QVariantMap& values) = 0;
    virtual void releaseSystemValueTmp() = 0;
    // True when the name is none of the built-in value names.
    virtual bool isNewSystemValue(const QString& name) const = 0;
    virtual void setSystemValueForID(const QString& value, const QString& name) = 0;

    // --- configuration store ---
    // Category "userinfo" of the configuration store.
    virtual QVariantMap userInfo() const = 0;
    virtual bool setUserInfo(const QVariantMap& info) = 0;
    // The "type" entry of the user default "office"; empty when absent.
    virtual QString officeType() const = 0;

    // --- definitions ---
    // The XML-format texts (surplus placeholders removed); false after the reader's own alert.
    virtual bool readXmlFormatDefinition(QStringList* texts) = 0;
    // The order-form entries and fonts, values of "%userid" uncut, and the path they came from;
    // false after the reader's own alert.
    virtual bool readOrderFormDefinition(QVariantList* entries, QVariantList* fonts, QString* path) = 0;

    // --- panels and runs ---
    // The save panel of display type 3 proposing `proposedPath`; true with the chosen path.
    virtual bool chooseOutputFile(const QString& proposedPath, QString* chosen) = 0;
    // A PDF output progress window run modally: 1 written, 0 failed, -1 cancelled.
    virtual int runPdfOutput(const PdfOutputJob& job) = 0;
    virtual bool openFileWithDefaultApplication(const QString& path) = 0;

    // --- the guidance dialog ---
    // The save question of document control; false stops.
    virtual bool overwriteConfirmationAlbumObject() = 0;
};

} // namespace lumora
