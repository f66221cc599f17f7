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
    QVariantMap getNewsInfo(const QString& name) override { return newsInfo.value(name).toMap(); }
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
    void decideToolButtonsEnabled() override { ++toolButtonDecisions; }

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
