#pragma once

#include "foundation/AppServices.h"

#include <QMap>
#include <QVariantMap>

#include <functional>

namespace lumora::testing {

// A settable stand-in for the application shell. Installed for the whole test run by the test
// main; tests change its fields and call reset() when done.
class FakeAppServices : public AppServices {
public:
    QVariantMap systemSettings;
    QVariantMap newsInfo;
    int pageNumber = -1;
    bool testMode = false;
    KROAlbumServices* album = nullptr;
    // The last state asked for each tool button.
    QMap<int, bool> toolButtons;
    bool displayMargin = false;
    int documentViewRedraws = 0;
    QMap<QString, QString> charsetTexts;      // reference -> text
    QMap<QString, QString> systemValues;      // name -> value
    QVariantMap imageInfo;                    // picture name -> {"url", "checksum"}
    // Answers the value-entry window: the code, with the text written into `value`.
    std::function<int(const QString& title, QString* value)> enterWindow;

    QVariantMap systemSettingKRODic() const override { return systemSettings; }
    qint64 defaultConfigurationIntData(const QString& section, const QString& key) const override
    {
        return systemSettings.value(section).toMap().value(key).toLongLong();
    }
    QVariantMap getNewsInfo(const QString& name, const std::atomic<bool>*) override { return newsInfo.value(name).toMap(); }
    int shownPageNumber() const override { return pageNumber; }
    bool isTestMode() const override { return testMode; }
    KROAlbumServices* getAlbumObject() const override { return album; }
    void enableToolButton(int button, bool enable) override { toolButtons[button] = enable; }
    bool isDisplayMargin() const override { return displayMargin; }
    void setDocumentViewNeedsDisplay() override { ++documentViewRedraws; }
    QString stringFromCharset(const QString& text) const override { return charsetTexts.value(text, text); }
    QString getSystemValue(const QString& name) const override
    {
        return systemValues.value(name, QString(QLatin1String("")));
    }
    QVariantMap getImageInfoOfParam(const QString& name) override { return imageInfo.value(name).toMap(); }
    int runGeneralEnterWindow(int, qint64, const QString& title, const QString&, const QString&,
                              QString* value) override
    {
        return enterWindow ? enterWindow(title, value) : 0;
    }

    // The page editing view's questions.
    int toolMode = 2;
    int toolButtonDecisions = 0;
    int currentToolMode() const override { return toolMode; }
    int guideRed = 0, guideGreen = 160, guideBlue = 255;
    void guideLineColorRGB(int* red, int* green, int* blue) const override
    {
        *red = guideRed, *green = guideGreen, *blue = guideBlue;
    }
    QString tooltipsString(const QVariantMap&) const override { return {}; }
    void decideToolButtonsEnabled() override { ++toolButtonDecisions; }
    int toolResets = 0;
    QVariantMap propertyBar;
    int propertyBarResets = 0;
    int appInfoUpdates = 0;
    std::function<bool(const QVariant&)> download;
    QString chosenFile;
    QString chooseFilePath(int, const QString&) override { return chosenFile; }
    QString panelPath;
    QString savePanel(int, const QString&) override { return panelPath; }
    QString openPanel(int, const QString&) override { return panelPath; }
    // Page-data transfers asked for: {type, page, path}; the answer and the format version given.
    QVariantList transfers;
    bool transferResult = true;
    qint64 transferVersion = 13;
    bool runPageDataTransfer(int type, qint64 page, const QString& path, qint64* version) override
    {
        transfers.append(QVariant(QVariantList{type, page, path}));
        if (version)
            *version = transferVersion;
        return transferResult;
    }
    QVariantList jpegExports;
    void runPageJpegExport(qint64 page, const QString& path) override { jpegExports.append(QVariant(QVariantList{page, path})); }
    int boxOutputs = 0;
    void runBoxOutput(qint64) override { ++boxOutputs; }
    qint64 optimised = 0;
    qint64 runOptimizeImage() override { return optimised; }
    void changeToolMode(int mode) override { toolMode = mode; }
    void changeSelectMode() override { changeToolMode(2); }
    void resetToolMode() override
    {
        ++toolResets;
        toolMode = 2;
    }
    QVariantMap propertyBarDataInfo() const override { return propertyBar; }
    void resetPropertyBar() override { ++propertyBarResets; }
    void updateAppInfo() override { ++appInfoUpdates; }
    bool downloadActualData(const QVariant& item) override { return download ? download(item) : true; }

    // The display mode and the configuration store (category * 1000 + key -> value).
    qint64 displayModeValue = 0;
    QMap<long, QVariant> configuration;
    qint64 displayMode() const override { return displayModeValue; }
    QVariant configurationData(int category, long keyIndex) const override
    {
        return configuration.value(long(category) * 1000 + keyIndex);
    }
    void setConfigurationData(const QVariant& value, int category, long keyIndex) override
    {
        configuration.insert(long(category) * 1000 + keyIndex, value);
    }

    // Definition parameters ("%userid", "#name"): the listed ones expand to their value, a listed
    // null value expands to nothing, others stay as written.
    QMap<QString, QString> paramElements;
    std::optional<QString> getStrFromParamElement(const QString& text) const override
    {
        const auto found = paramElements.constFind(text);
        if (found == paramElements.constEnd())
            return text;
        if (found->isNull())
            return std::nullopt;
        return *found;
    }

    void reset() { *this = FakeAppServices(); }

    static FakeAppServices& shared();
};

} // namespace lumora::testing
