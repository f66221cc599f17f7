#pragma once

#include "output/dialogs/PdfOutputAlert.h"

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class QPushButton;

namespace lumora {

class KROPageServices;
class PdfFormControl;
class PdfOutputWindowServices;
class PdfTextField;
class XmlNode;

// The order-form dialog: its entries are built at run time from a checksummed UI definition of
// the print service (the user default "UIFilePath", inside the definition root folder), checked
// against the definition's rules, stored as named values and in the user information, and then
// handed with the order-form and XML-format definitions to a PDF run. Ends with 1 after a PDF was
// written and opened, 0 on cancel.
class PdfOutputWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kUIFilePathKey = "UIFilePath";
    static constexpr int kButtonRowHeight = 60;

    // `rootFolder` empty: the definition root folder of the user's data.
    explicit PdfOutputWindowController(PdfOutputWindowServices* services, const QString& rootFolder = {},
                                       QWidget* parent = nullptr);
    ~PdfOutputWindowController() override;

    void setAlertRunner(PdfOutputAlertRunner runner) { alertRunner_ = std::move(runner); }
    // Builds the window (the layout is loaded when first asked for, so callers configure first).
    void awakeFromNib();

    // --- building ---
    void createUI();
    const std::vector<PdfFormControl*>& controls() const { return _xmlDefineControllArray; }
    PdfFormControl* controlWithId(const QString& id) const;
    QPushButton* okButton() const { return _okButton; }
    // The control given the focus after building (the first by tab-index text).
    QWidget* firstResponder() const { return firstResponder_; }
    QPushButton* cancelButton() const { return _cancelButton; }
    // Where the two buttons go in a window W wide (x and width of each; both at y 20 from the
    // bottom).
    struct ButtonLayout {
        int cancelX, cancelWidth, okX, okWidth;
    };
    static ButtonLayout layoutButtons(int windowWidth, int cancelWidth, int okWidth);
    // The control keyed first by its tab-index text (text order, case ignored).
    static QString firstTabKey(const QStringList& keys);

    // --- operations ---
    void selectPopUp(PdfFormControl* popUp);
    bool inputCheck();
    bool makeUserInfo();
    bool setXmlDefine();
    bool setOrderFormDefine();
    void outputPdf();
    void cancel();
    const QString& orderFormDefineFileName() const { return _orderFormDefineFileName; }
    const QString& saveFileName() const { return _saveFileName; }

    // The output file name from a "file" element's format: only "%s" and "%d" (and "%%"), one
    // parameter each; nothing for any other conversion or a count that differs.
    static std::optional<QString> outputFileName(const QString& format, const QStringList& params,
                                                 const QStringList& types);

    // --- string operations (those of the application delegate) ---
    static QString escapePdfString(const QString& text);
    static QString pdfStrFromXmlDefinedStr(const QString& text);
    static QString escapeXmlString(const QString& text);
    static QString getStrFromEscapeStr(const QString& text);
    QString getStrFromParamElement(const QString& text) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void controlTextDidBeginEditing(PdfTextField* field);
    void controlTextDidChange(PdfTextField* field);
    int alert(const QString& titleKey, const QString& message, const QStringList& buttonKeys);
    void definitionAlert(const QString& messageKey, const QString& path);
    QString definitionPath(const QString& name) const;
    void addControl(PdfFormControl* control, const XmlNode& element, int contentHeight);
    void placeButtons();
    QVariantMap enteredValues();
    void removeControls();

    PdfOutputWindowServices* services_;
    QString rootFolder_;
    PdfOutputAlertRunner alertRunner_;
    bool loaded_ = false;

    std::vector<PdfFormControl*> _xmlDefineControllArray;
    QStringList _xmlDefineArray;
    QVariantList _orderFormDefineArray;
    QVariantList _pdfFontArray;
    bool _refresh = false;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    std::vector<KROPageServices*> _pageArray;
    QString _saveFileName;
    QString _orderFormDefineFileName;
    QString _refreshPath;
    QString _refreshID;
    QVariantList _itemArray;
    int _refreshIndex = -1;
    QString _tmpTextString;

    QMap<QString, PdfFormControl*> tabTable_;
    QString currentFontName_;
    int currentFontSize_ = 0;
    QSize contentSize_;
    QWidget* firstResponder_ = nullptr;
};

} // namespace lumora
