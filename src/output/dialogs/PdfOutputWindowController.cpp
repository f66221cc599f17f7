/*
 * Runs a modal order form whose fields are described by an XML definition and turns the entries
 * into a PDF output job. awakeFromNib comes first: it makes the two buttons and has createUI build
 * the controls, which are kept as a list in document order. Choosing a pop-up option that names
 * another definition collects the entries, removes the controls and builds the form anew. The OK
 * button collects the entries, checks them, reads the output definitions, asks for a file and
 * hands the job to the services object, which also resolves parameter texts.
 */
#include "output/dialogs/PdfOutputWindowController.h"

#include "foundation/AppServices.h"
#include "foundation/codec/KROSha256.h"
#include "foundation/controls/CTextField.h"
#include "foundation/utils/KROUtilsFiles.h"
#include "foundation/utils/KROUtilsPaths.h"
#include "objects/KROAlbumServices.h"
#include "output/dialogs/PdfLabelField.h"
#include "output/dialogs/PdfNumberField.h"
#include "output/dialogs/PdfOutputWindowServices.h"
#include "output/dialogs/PdfPopUpButton.h"
#include "output/dialogs/PdfTextField.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

#include <QCloseEvent>
#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QStandardPaths>

namespace lumora {

namespace {

// These two keys label the dialog's own buttons and also the buttons of the input alerts.
const QString kOkKey = QStringLiteral("STR_PDF_OK_BTN");
const QString kCancelKey = QStringLiteral("STR_PDF_CANCEL_BTN");

// "x,y,w,h": missing numbers are 0.
QRect pdfBounds(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // Numbers go through double, so fractions are cut off: "10,20.7,100" gives x 10, y 20, width
    // 100 and height 0.
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = int(parts[i].trimmed().toDouble());
    return {v[0], v[1], v[2], v[3]};
}

// Exactly six hexadecimal digits, else nothing.
std::optional<QColor> pdfColor(const QString& text)
{
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The first two digits are red, the next two green, the last two blue: "FF8000" gives 255, 128
    // and 0, each divided by 255. The colour is fully opaque.
    return QColor::fromRgbF(float(((rgb >> 16) & 0xFF) / 255.0), float(((rgb >> 8) & 0xFF) / 255.0),
                            float((rgb & 0xFF) / 255.0), 1.0f);
}

// A definition name ("/ui/ui_gift.xml" or "ui/ui_gift.xml") confined to the root folder.
std::optional<QString> pdfConfinedPath(const QString& root, const QString& name)
{
    // Leading slashes are stripped so that the name is taken relative to the root and not as an
    // absolute path. An empty root or an empty rest is refused before the join; safeJoinPath
    // decides on the remainder.
    QString relative = name;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (root.isEmpty() || relative.isEmpty())
        return std::nullopt;
    return safeJoinPath(root, relative, true);
}

// The comparison is exact: "True", "1" and a missing attribute all count as false.
bool pdfIsTrue(const QString& text) { return text == QLatin1String("true"); }

} // namespace

// An empty root folder means the application's own XML root folder. The alert runner starts as the
// standard message box. No control exists until awakeFromNib has run.
PdfOutputWindowController::PdfOutputWindowController(PdfOutputWindowServices* services, const QString& rootFolder,
                                                     QWidget* parent)
    : QDialog(parent), services_(services),
      rootFolder_(rootFolder.isEmpty() ? KROUtilsPaths::xmlRootFolderPath() : rootFolder),
      alertRunner_(runPdfOutputAlert)
{
    setModal(true);
}

PdfOutputWindowController::~PdfOutputWindowController()
{
    // The controls are taken down while this object is still whole, since removeControls also
    // detaches it as their event filter. The services object is not deleted here; it is only told
    // to drop the temporary values.
    removeControls();
    if (services_)
        services_->releaseSystemValueTmp();
}

void PdfOutputWindowController::awakeFromNib()
{
    // A second call must do nothing, or it would create a second pair of buttons and a second set
    // of controls.
    if (loaded_)
        return;
    loaded_ = true;
    _xmlDefineArray.clear();
    _orderFormDefineArray.clear();
    _pdfFontArray.clear();
    _refresh = false;
    // The buttons must exist before createUI, because placeButtons returns without doing anything
    // while either of them is null.
    _okButton = new QPushButton(localizedString(kOkKey), this);
    _cancelButton = new QPushButton(localizedString(kCancelKey), this);
    _okButton->setDefault(true);
    connect(_okButton, &QPushButton::clicked, this, [this] { outputPdf(); });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    setWindowTitle(localizedString(QStringLiteral("STR_PDF_TITLE")));
    createUI();
    // The pages are taken once, at this point. Without an application object or an album the page
    // array stays as it was.
    if (auto* app = AppServices::instance(); app && app->getAlbumObject())
        _pageArray = app->getAlbumObject()->getPageArray();
}

// --- string operations ---

QString PdfOutputWindowController::escapePdfString(const QString& text)
{
    return KROUtilsFiles::escapePdfString(text);
}

QString PdfOutputWindowController::pdfStrFromXmlDefinedStr(const QString& text)
{
    // Turns backslash sequences into the characters they stand for. A backslash followed by n, r
    // or t becomes the control character; any other character after a backslash stands for itself,
    // so two backslashes give one.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        // The index moves on to the escaped character here, so that character is consumed together
        // with its backslash and cannot start a sequence of its own.
        if (++i >= text.size())
            break; // a single backslash at the end is dropped
        const QChar c = text[i];
        if (c == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (c == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (c == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += c;
    }
    return out;
}

QString PdfOutputWindowController::escapeXmlString(const QString& text)
{
    // Each character is replaced on its own in a single pass, so the ampersand of an entity just
    // written is not escaped again: "a<b" becomes "a&lt;b". Backslashes are doubled as well, which
    // pdfStrFromXmlDefinedStr would undo.
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("&quot;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        default: out += c;
        }
    }
    return out;
}

QString PdfOutputWindowController::getStrFromEscapeStr(const QString& text)
{
    // The argument is the part after the backslash, without the backslash itself. Anything not
    // listed here gives a null string.
    if (text == QLatin1String("r"))
        return QStringLiteral("\r");
    if (text == QLatin1String("n"))
        return QStringLiteral("\n");
    if (text == QLatin1String("t"))
        return QStringLiteral("\t");
    if (text == QLatin1String("'") || text == QLatin1String("?") || text == QLatin1String("\\"))
        return text;
    return QString();
}

QString PdfOutputWindowController::getStrFromParamElement(const QString& text) const
{
    // Without services the text is passed through unresolved. With services, a parameter they
    // cannot resolve becomes an empty string, so callers need not tell the two cases apart.
    if (text.isEmpty() || !services_)
        return text;
    return services_->getStrFromParamElement(text).value_or(QString());
}

// --- building ---

PdfOutputWindowController::ButtonLayout PdfOutputWindowController::layoutButtons(int w, int wc, int wo)
{
    // The 64 is the two outer margins of 20 plus a gap of 24. When the preferred widths do not
    // fit, both buttons share the rest equally: a width of 200 with two buttons of 80 gives 68
    // each, at x 20 and x 112, which leaves 20 free on the right.
    if (w < wc + wo + 64) {
        const int width = (w - 64) / 2;
        return {20, width, 20 + width + 24, width};
    }
    // With enough room the pair is placed around the middle: for a width of 400 and two buttons of
    // 80, OK starts at 232 and Cancel at 108, ending at 188.
    const int okX = w / 2 + 32;
    return {okX - 24 - wc - 20, wc, okX, wo};
}

QString PdfOutputWindowController::firstTabKey(const QStringList& keys)
{
    QString first;
    // The flag tells "nothing seen yet" apart from an empty key, which is a possible candidate.
    // Keys are compared as text without regard to case, so "10" comes before "2"; of equal keys
    // the first one stays. No keys give a null string.
    bool any = false;
    for (const QString& key : keys)
        if (!any || key.compare(first, Qt::CaseInsensitive) < 0) {
            first = key;
            any = true;
        }
    return first;
}

QString PdfOutputWindowController::definitionPath(const QString& name) const
{
    // An empty result means that the name was refused; callers test for it before touching the
    // file system.
    return pdfConfinedPath(rootFolder_, name).value_or(QString());
}

void PdfOutputWindowController::definitionAlert(const QString& messageKey, const QString& path)
{
    // The path is filled into the message here, while the title and the button are passed as keys
    // that alert looks up.
    alert(QStringLiteral("STR_LANG_ERR_XML_TITLE"), pdfOutputText(messageKey, {path}),
          {QStringLiteral("STR_LANG_ERR_XML_OK_BTN")});
}

int PdfOutputWindowController::alert(const QString& titleKey, const QString& message, const QStringList& buttonKeys)
{
    // The title and the buttons come in as keys, the message as finished text. The result is the
    // index into buttonKeys, so callers put the confirming button first and treat everything but
    // 0, including -1 for no choice, as a refusal.
    PdfOutputAlert a;
    a.title = titleKey.isEmpty() ? QString() : localizedString(titleKey);
    a.message = message;
    for (const QString& key : buttonKeys)
        a.buttons << localizedString(key);
    // Without a runner the answer is 0, the same as pressing the first button.
    return alertRunner_ ? alertRunner_(a) : 0;
}

void PdfOutputWindowController::addControl(PdfFormControl* control, const XmlNode& e, int)
{
    // The definition measures y from the top of the content, as Qt does.
    const QRect b = pdfBounds(e.attributeForName(QStringLiteral("bounds")));
    // The control was created with this dialog as its parent, so Qt owns it. What is added to the
    // list below is a plain pointer that must be dropped when the widget goes, as removeControls
    // does.
    QWidget* w = control->widget();
    w->setGeometry(b);
    control->setObjectId(e.attributeForName(QStringLiteral("id")));
    bool nameFound = false, sizeFound = false;
    const QString fontName = getStrFromParamElement(e.attributeForName(QStringLiteral("font-name"), &nameFound));
    const QString fontSize = e.attributeForName(QStringLiteral("font-size"), &sizeFound);
    // A control's own font counts only if both name and size are given; otherwise the last "font"
    // element applies, and without a usable one the widget keeps its default. The size is raised
    // to at least 1 because QFont does not accept a point size of zero or less.
    if (nameFound && sizeFound)
        w->setFont(QFont(fontName, std::max(1, fontSize.toInt())));
    else if (!currentFontName_.isEmpty() && currentFontSize_ > 0)
        w->setFont(QFont(currentFontName_, currentFontSize_));
    QPalette palette = w->palette();
    // The window colour is read before the palette is changed, because it is the fallback for the
    // Base and Button roles when no background is given.
    const QColor windowColor = palette.color(QPalette::Window);
    // Qt widgets draw their text with different roles: labels use WindowText, line edits Text and
    // buttons ButtonText. All three get the same colour so that one attribute works for each kind
    // of control.
    palette.setColor(QPalette::Text, pdfColor(e.attributeForName(QStringLiteral("color"))).value_or(Qt::black));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Text));
    const auto background = pdfColor(e.attributeForName(QStringLiteral("bgcolor")));
    palette.setColor(QPalette::Base, background.value_or(windowColor));
    palette.setColor(QPalette::Button, background.value_or(windowColor));
    if (background) {
        palette.setColor(QPalette::Window, *background);
        // A plain child widget such as a label does not paint its Window colour by itself, so
        // filling must be switched on for the background to appear.
        w->setAutoFillBackground(true);
    }
    w->setPalette(palette);
    w->setParent(this);
    // Qt does not show a child added to a dialog that is already visible, which is the case when a
    // pop-up choice rebuilds the form.
    w->show();
    _xmlDefineControllArray.push_back(control);
}

void PdfOutputWindowController::createUI()
{
    // The font and the tab table belong to one definition, so nothing from the previous build may
    // carry over.
    tabTable_.clear();
    currentFontName_.clear();
    currentFontSize_ = 0;
    const QString uiName = UserDefaults::standard().string(QString::fromLatin1(kUIFilePathKey));
    // On a rebuild the path was already confined and checked to be a file by selectPopUp;
    // otherwise the name from the user defaults is resolved here.
    const QString path = _refresh ? _refreshPath : definitionPath(uiName);
    // The file must pass the SHA-256 check before it is parsed. On failure the alert shows the
    // resolved path, or the name from the defaults if that was refused, and the buttons are still
    // placed so that the dialog can be left.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !KROSha256::checkXmlSHA256(path)) {
        definitionAlert(QStringLiteral("STR_LANG_ERR_XML_FAILED"), path.isEmpty() ? uiName : path);
        placeButtons();
        return;
    }
    auto document = XmlDocument::fromFile(path);
    if (!document || document->rootElement().isNull()) {
        definitionAlert(QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"), path);
        placeButtons();
        return;
    }
    int contentHeight = contentSize_.height();
    // Elements are handled strictly in document order: a "font" affects only the controls after
    // it, and the order of the controls is also the order in which inputCheck reports problems.
    // Unknown element names are skipped.
    for (const XmlNode& e : document->rootElement().childElements()) {
        const QString kind = e.name();
        if (kind == QLatin1String("area")) {
            const int w = int(e.attributeForName(QStringLiteral("width")).toDouble());
            const int h = int(e.attributeForName(QStringLiteral("height")).toDouble());
            // The definition's height covers the controls only, so the button row is added below:
            // a height of 300 gives a dialog of 300 plus kButtonRowHeight. Missing or negative
            // sizes count as 0.
            contentSize_ = QSize(std::max(0, w), std::max(0, h) + kButtonRowHeight);
            contentHeight = contentSize_.height();
            setFixedSize(contentSize_);
        } else if (kind == QLatin1String("font")) {
            currentFontName_ = getStrFromParamElement(e.attributeForName(QStringLiteral("name")));
            currentFontSize_ = getStrFromParamElement(e.attributeForName(QStringLiteral("size"))).toInt();
        } else if (kind == QLatin1String("label")) {
            auto* label = new PdfLabelField(this);
            label->setText(getStrFromParamElement(e.stringValue()));
            const QString align = e.attributeForName(QStringLiteral("text-align"));
            if (align.compare(QLatin1String("RIGHT"), Qt::CaseInsensitive) == 0)
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else if (align.compare(QLatin1String("CENTER"), Qt::CaseInsensitive) == 0)
                label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            else
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            addControl(label, e, contentHeight);
        } else if (kind == QLatin1String("input")) {
            auto* field = new PdfTextField(this);
            field->setObjectDisplayName(e.attributeForName(QStringLiteral("name")));
            field->setText(getStrFromParamElement(e.attributeForName(QStringLiteral("val"))));
            bool tabFound = false;
            const QString tab = e.attributeForName(QStringLiteral("tabindex"), &tabFound);
            field->setTabIndex(tab.toInt());
            bool maxFound = false;
            const QString maxLength = e.attributeForName(QStringLiteral("maxlength"), &maxFound);
            // The limit is 100 only if the attribute is missing; one that is present but not a
            // number gives 0.
            field->setMaxLength(maxFound ? maxLength.toInt() : 100);
            field->setOmitaction(e.attributeForName(QStringLiteral("omitaction")));
            const QString prefix = getStrFromParamElement(e.attributeForName(QStringLiteral("prefix")));
            if (!prefix.isEmpty())
                field->setPrefixString(prefix);
            field->setMultiline(pdfIsTrue(e.attributeForName(QStringLiteral("multiline"))));
            const auto children = e.childElements();
            // Only the first child element is used as the input limit: its element name is the
            // way, and its attributes give the type and the value. inputCheck later compares the
            // way with "allow" to choose its message.
            if (!children.empty()) {
                field->setLimitWay(children.front().name());
                field->setLimitType(children.front().attributeForName(QStringLiteral("type")));
                field->setLimitVal(getStrFromParamElement(children.front().attributeForName(QStringLiteral("val"))));
            }
            addControl(field, e, contentHeight);
            if (pdfIsTrue(e.attributeForName(QStringLiteral("fixed")))) {
                // This must follow addControl, which sets a palette of its own that would
                // otherwise replace the colours given here. A fixed field blends into the dialog's
                // background and takes no focus by mouse or tab key.
                field->setReadOnly(true);
                field->setFocusPolicy(Qt::NoFocus);
                QPalette p = field->palette();
                p.setColor(QPalette::Text, Qt::black);
                p.setColor(QPalette::Base, palette().color(QPalette::Window));
                field->setPalette(p);
            }
            // The filter sees the field gain focus, which is when its text is remembered for
            // undoing a rejected edit.
            field->installEventFilter(this);
            // QLineEdit sends textEdited for user edits only, not for setText, so putting the old
            // text back in controlTextDidChange does not call that handler again.
            connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
            if (tabFound)
                tabTable_.insert(tab, field);
        } else if (kind == QLatin1String("select")) {
            auto* popUp = new PdfPopUpButton(this);
            popUp->setObjectDisplayName(e.attributeForName(QStringLiteral("name")));
            popUp->setTabIndex(e.attributeForName(QStringLiteral("tabindex")).toInt());
            popUp->setOmitaction(e.attributeForName(QStringLiteral("omitaction")));
            // Each option keeps its value, its display text and the name of the definition it
            // switches to. That name is stored as written, without being resolved as a parameter,
            // and is empty for an ordinary option.
            QVariantList options;
            for (const XmlNode& o : e.childElements())
                options.append(QVariantMap{
                    {QStringLiteral("val"), getStrFromParamElement(o.attributeForName(QStringLiteral("val")))},
                    {QStringLiteral("refresh"), o.attributeForName(QStringLiteral("refresh"))},
                    {QStringLiteral("disp"), getStrFromParamElement(o.stringValue())}});
            popUp->setOptionArray(options);
            bool valFound = false;
            const QString val = getStrFromParamElement(e.attributeForName(QStringLiteral("val"), &valFound));
            // The first option is the default; with a "val" attribute the first option of equal
            // value is taken, and one that matches none leaves the default.
            int selected = 0;
            if (valFound)
                for (int i = 0; i < options.size(); ++i)
                    if (options[i].toMap().value(QStringLiteral("val")).toString() == val) {
                        selected = i;
                        break;
                    }
            addControl(popUp, e, contentHeight);
            // The pop-up that caused the rebuild keeps the user's choice over the definition's
            // value. It is recognised by its id, which is set only in addControl, so this test
            // must come after that call.
            if (_refresh && popUp->objectId() == _refreshID)
                selected = _refreshIndex;
            {
                const QSignalBlocker quiet(popUp);
                // The remembered index may not fit the new definition: index 5 with three options
                // becomes 2. Without options the index is -1, and the clamp is not reached, since
                // its upper bound would lie below the lower one.
                popUp->setCurrentIndex(options.isEmpty() ? -1 : std::clamp(selected, 0, int(options.size()) - 1));
            }
            if (pdfIsTrue(e.attributeForName(QStringLiteral("fixed"))))
                popUp->setEnabled(false);
            // QComboBox sends activated only for a choice by the user, so setting the index during
            // a rebuild does not start another one.
            connect(popUp, qOverload<int>(&QComboBox::activated), this, [this, popUp] { selectPopUp(popUp); });
        } else if (kind == QLatin1String("number")) {
            auto* number = new PdfNumberField(this);
            number->setObjectDisplayName(e.attributeForName(QStringLiteral("name")));
            bool tabFound = false;
            const QString tab = e.attributeForName(QStringLiteral("tabindex"), &tabFound);
            number->setTabIndex(tab.toInt());
            const double minValue = e.attributeForName(QStringLiteral("minvalue")).toDouble();
            const double maxValue = e.attributeForName(QStringLiteral("maxvalue")).toDouble();
            number->setMinValue(minValue, maxValue);
            const int value = getStrFromParamElement(e.attributeForName(QStringLiteral("val"))).toInt();
            // std::clamp requires that the upper bound is not below the lower one. If minValue()
            // were 5 and maxValue() 1, both bounds would be 5 and the value would become 5.
            number->setIntValue(std::clamp(value, number->minValue(), std::max(number->minValue(), number->maxValue())));
            const QString align = e.attributeForName(QStringLiteral("text-align"));
            // The names must match in capitals here; any other value, or none, aligns the number
            // to the right.
            const Qt::Alignment horizontal = align == QLatin1String("LEFT")     ? Qt::AlignLeft
                                             : align == QLatin1String("CENTER") ? Qt::AlignHCenter
                                                                                : Qt::AlignRight;
            number->textField()->setAlignment(horizontal | Qt::AlignVCenter);
            addControl(number, e, contentHeight);
            if (tabFound)
                tabTable_.insert(tab, number);
        }
    }
    // The buttons are placed last, when the size from the "area" element is known.
    placeButtons();
    // Only inputs and numbers with a "tabindex" attribute are in the table, so a pop-up never gets
    // the initial focus. An empty table yields no control, and the focus is left alone.
    const QString first = firstTabKey(tabTable_.keys());
    if (PdfFormControl* control = tabTable_.value(first, nullptr)) {
        QWidget* target = control->widget();
        // A number is typed into the text field inside the spin box, so the focus goes there and
        // not to the outer widget.
        if (auto* number = dynamic_cast<PdfNumberField*>(control); number && number->textField())
            target = number->textField();
        target->setFocus(Qt::OtherFocusReason);
        firstResponder_ = target;
    }
}

void PdfOutputWindowController::placeButtons()
{
    if (!_okButton || !_cancelButton)
        return;
    // A default QSize is invalid, so the dialog's own size is used until an "area" element has set
    // one.
    const int w = contentSize_.isValid() ? contentSize_.width() : width();
    const int h = contentSize_.isValid() ? contentSize_.height() : height();
    const int bh = std::max(_okButton->sizeHint().height(), 24);
    const int wc = std::max(_cancelButton->sizeHint().width(), 80), wo = std::max(_okButton->sizeHint().width(), 80);
    const ButtonLayout l = layoutButtons(w, wc, wo);
    // Both buttons end 20 above the bottom edge: with a height of 300 and a button height of 24
    // they start at 256.
    _cancelButton->setGeometry(l.cancelX, h - 20 - bh, l.cancelWidth, bh);
    _okButton->setGeometry(l.okX, h - 20 - bh, l.okWidth, bh);
    // Controls made after the buttons lie above them in the stacking order, so both are raised to
    // stay visible and clickable where a control overlaps.
    _okButton->raise();
    _cancelButton->raise();
}

PdfFormControl* PdfOutputWindowController::controlWithId(const QString& id) const
{
    // With duplicate ids the first control in document order is returned; an unknown id gives
    // null.
    for (PdfFormControl* c : _xmlDefineControllArray)
        if (c->objectId() == id)
            return c;
    return nullptr;
}

void PdfOutputWindowController::removeControls()
{
    for (PdfFormControl* c : _xmlDefineControllArray) {
        QWidget* w = c->widget();
        // Deletion is deferred because this can run inside the signal of one of these very
        // controls, the pop-up just chosen. Until the event loop deletes them the old widgets
        // still exist, so they are hidden at once and can no longer report focus to the filter.
        w->hide();
        w->removeEventFilter(this);
        w->deleteLater();
    }
    // Both containers and the focus pointer refer to widgets that are about to go, so they are
    // emptied together.
    _xmlDefineControllArray.clear();
    tabTable_.clear();
    firstResponder_ = nullptr;
}

QVariantMap PdfOutputWindowController::enteredValues()
{
    // Each control first takes its current value into its value string. Controls without an id and
    // empty values are left out, so labels add nothing; if two controls share an id, the later
    // non-empty value replaces the earlier one.
    QVariantMap values;
    for (PdfFormControl* c : _xmlDefineControllArray) {
        c->setValueString();
        const QString value = c->getValueString();
        if (!c->objectId().isEmpty() && !value.isEmpty())
            values.insert(c->objectId(), value);
    }
    return values;
}

// --- operations ---

void PdfOutputWindowController::selectPopUp(PdfFormControl* control)
{
    auto* popUp = dynamic_cast<PdfPopUpButton*>(control);
    if (!popUp)
        return;
    // Most work is skipped for an option without a definition name, which changes nothing but the
    // selection.
    const QString refresh = popUp->selectedOption().value(QStringLiteral("refresh")).toString();
    if (refresh.isEmpty())
        return;
    // The option names a definition of the print service: it must stay inside the root folder.
    const QString path = definitionPath(refresh);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The path, id and index are copied before the controls are removed, because createUI needs
    // them when the old pop-up is already out of the list.
    _refreshPath = path;
    _refreshID = popUp->objectId();
    _refreshIndex = popUp->currentIndex();
    if (services_)
        services_->setSystemValueTmp(enteredValues());
    _refresh = true;
    removeControls();
    createUI();
    // The flag is set only around this one build; otherwise a later createUI would take the
    // refresh path again.
    _refresh = false;
    if (services_)
        services_->releaseSystemValueTmp();
}

bool PdfOutputWindowController::inputCheck()
{
    // Problems that block the output stop at the first control concerned. Warnings are only
    // collected here and asked after all controls have passed, so the user is not asked to confirm
    // a form that is then refused.
    std::vector<PdfFormControl*> warnings;
    for (PdfFormControl* c : _xmlDefineControllArray) {
        const QString name = getStrFromParamElement(c->objectDisplayName());
        auto* field = dynamic_cast<PdfTextField*>(c);
        auto* popUp = dynamic_cast<PdfPopUpButton*>(c);
        // Labels and numbers are not checked here.
        if (!field && !popUp)
            continue;
        QString omit;
        bool empty = false;
        if (field) {
            const QString text = field->text();
            // The prefixes are separated by commas and one match is enough: with "090,080" the
            // text "0801" passes and "0701" does not. An empty text fails as well, whatever the
            // omit action says, unless the list has an empty entry.
            if (!field->prefixString().isEmpty()) {
                bool matches = false;
                for (const QString& prefix : field->prefixString().split(QLatin1Char(',')))
                    if (text.startsWith(prefix))
                        matches = true;
                if (!matches) {
                    alert(QStringLiteral("STR_PDF_OUTPUT_INPUT_PREFIX_TITLE"),
                          name.isEmpty() ? QString()
                                         : pdfOutputText(QStringLiteral("STR_PDF_OUTPUT_INPUT_PREFIX_MSG"), {name, field->prefixString()}),
                          {kOkKey});
                    return false;
                }
            }
            if (!field->isCanInput(text)) {
                const QString key = field->limitWay() == QLatin1String("allow")
                                        ? QStringLiteral("STR_PDF_OUTPUT_INPUT_UNDIFINEDSTRING_MSG_ALLOW")
                                        : QStringLiteral("STR_PDF_OUTPUT_INPUT_UNDIFINEDSTRING_MSG_DENY");
                alert(QStringLiteral("STR_PDF_OUTPUT_INPUT_UNDIFINEDSTRING_TITLE"),
                      name.isEmpty() ? QString() : pdfOutputText(key, {name, field->limitCharacters().value_or(field->limitVal())}),
                      {kOkKey});
                return false;
            }
            if (field->isMaxLength(text)) {
                alert(QStringLiteral("STR_PDF_OUTPUT_LIMITOVER_TITLE"),
                      name.isEmpty() ? QString()
                                     : pdfOutputText(QStringLiteral("STR_PDF_OUTPUT_LIMITOVER_MSG"), {name, QString::number(field->maxLength())}),
                      {kOkKey});
                return false;
            }
            omit = field->omitaction();
            empty = text.isEmpty();
        } else {
            omit = popUp->omitaction();
            // The first entry of a pop-up counts as no choice even if it has a value; so does a
            // later one whose value is empty.
            empty = popUp->currentIndex() <= 0 ||
                    popUp->selectedOption().value(QStringLiteral("val")).toString().isEmpty();
        }
        if (omit.isEmpty() || !empty)
            continue;
        // CRITICAL is recognised in any letter case and refuses the empty control, while WARNING
        // must be in capitals and only asks. Other values let an empty control pass.
        if (omit.compare(QLatin1String("CRITICAL"), Qt::CaseInsensitive) == 0) {
            alert(QStringLiteral("STR_PDF_OUTPUT_ERR_TITLE"),
                  name.isEmpty() ? QString() : pdfOutputText(QStringLiteral("STR_PDF_OUTPUT_ERR_MSG"), {name}),
                  {kOkKey});
            return false;
        }
        if (omit == QLatin1String("WARNING"))
            warnings.push_back(c);
    }
    // Each warning needs its own confirmation; Cancel or closing the alert ends the check at once.
    for (PdfFormControl* c : warnings) {
        const QString name = getStrFromParamElement(c->objectDisplayName());
        if (alert(QStringLiteral("STR_PDF_OUTPUT_WARNING_TITLE"),
                  name.isEmpty() ? QString() : pdfOutputText(QStringLiteral("STR_PDF_OUTPUT_WARNING_MSG"), {name}),
                  {kOkKey, kCancelKey}) != 0)
            return false;
    }
    return true;
}

bool PdfOutputWindowController::makeUserInfo()
{
    if (!services_)
        return false;
    // The stored information is the starting point, so entries the form has no field for are kept.
    QVariantMap info = services_->userInfo();
    // The "userid" field is stored under one of two keys, depending on the office type; the other
    // key is not touched.
    const bool officeA = services_->officeType() == QLatin1String("A");
    for (PdfFormControl* c : _xmlDefineControllArray) {
        auto* field = dynamic_cast<PdfTextField*>(c);
        if (!field)
            continue;
        const QString id = field->objectId();
        if (id == QLatin1String("userid"))
            info.insert(officeA ? QStringLiteral("UserID") : QStringLiteral("ActivationCode"), field->text());
        else if (id == QLatin1String("username"))
            info.insert(QStringLiteral("Name"), field->text());
        else if (id == QLatin1String("usertel"))
            info.insert(QStringLiteral("Tel"), field->text());
    }
    return services_->setUserInfo(info);
}

bool PdfOutputWindowController::setXmlDefine()
{
    // The output can be started again while the dialog stays open, so the result of an earlier
    // attempt is cleared before reading.
    _xmlDefineArray.clear();
    return services_ && services_->readXmlFormatDefinition(&_xmlDefineArray);
}

std::optional<QString> PdfOutputWindowController::outputFileName(const QString& format, const QStringList& params,
                                                                 const QStringList& types)
{
    // The format comes from a definition file: never handed to printf. One pass, so a value
    // holding "%" is taken as it stands.
    if (params.size() != types.size())
        return std::nullopt;
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            out += format[i];
            continue;
        }
        if (++i >= format.size())
            return std::nullopt;
        const QChar c = format[i];
        if (c == QLatin1Char('%')) {
            out += c;
            continue;
        }
        if ((c != QLatin1Char('s') && c != QLatin1Char('d')) || next >= params.size())
            return std::nullopt;
        const QString& value = params[next];
        // A value is written as a whole number for "%d", and also for "%s" when its type is not
        // empty. The format "order_%s_%d.pdf" with the values "A" and "007" and empty types gives
        // "order_A_7.pdf"; text that is no number gives 0.
        const bool integer = c == QLatin1Char('d') || !types[next].isEmpty();
        out += integer ? QString::number(qint32(value.trimmed().toLongLong())) : value;
        ++next;
    }
    // Parameters left over make the format invalid, just like missing ones.
    if (next != params.size())
        return std::nullopt;
    return out;
}

bool PdfOutputWindowController::setOrderFormDefine()
{
    _orderFormDefineArray.clear();
    _pdfFontArray.clear();
    QString path;
    // Only a failed read by the services stops the output. A missing path or a document that
    // cannot be parsed merely leaves the proposed file name as it was.
    if (!services_ || !services_->readOrderFormDefinition(&_orderFormDefineArray, &_pdfFontArray, &path))
        return false;
    if (path.isEmpty())
        return true;
    auto document = XmlDocument::fromFile(path);
    if (!document)
        return true;
    for (const XmlNode& file : document->rootElement().elementsForName(QStringLiteral("file"))) {
        QStringList params, types;
        for (const XmlNode& p : file.elementsForName(QStringLiteral("file-param"))) {
            // The parameters are resolved through the services, so outputPdf must have handed over
            // the entered values before this runs. Values and types are added in pairs to keep
            // both lists equally long.
            params << getStrFromParamElement(p.stringValue());
            types << p.attributeForName(QStringLiteral("type"));
        }
        // A later "file" element replaces an earlier one; a malformed one proposes no name.
        _orderFormDefineFileName = outputFileName(file.attributeForName(QStringLiteral("name")), params, types)
                                       .value_or(QString());
    }
    return true;
}

void PdfOutputWindowController::outputPdf()
{
    if (!services_)
        return;
    // The values are taken once at the start and used again after the file has been chosen.
    const QVariantMap values = enteredValues();
    services_->setSystemValueTmp(values);
    // The order matters: the input is checked before any definition is read, and the first step
    // that fails leaves the dialog open. The failed input check has already shown its alert.
    if (!inputCheck() || !setXmlDefine() || !setOrderFormDefine())
        return;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The proposed name comes from a definition file: one plain name inside the Desktop folder.
    const QString proposed = safeJoinPath(desktop, _orderFormDefineFileName).value_or(desktop + QLatin1Char('/'));
    QString chosen;
    if (!services_->chooseOutputFile(proposed, &chosen) || chosen.isEmpty())
        return;
    if (!makeUserInfo())
        return;
    // Only ids that the services report as new are stored. This happens after a file was chosen,
    // so cancelling the file choice stores neither these values nor the user information.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (services_->isNewSystemValue(it.key()))
            services_->setSystemValueForID(it.value().toString(), it.key());
    _saveFileName = chosen;
    // Any answer but the first button returns to the open form without writing the file.
    if (QFileInfo::exists(_saveFileName) &&
        alert(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"),
              localizedString(QStringLiteral("STR_FILE_OVERWRITE_WARNING_MSG")),
              {QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN"), QStringLiteral("STR_FILE_OVERWRITE_WARNING_CANCEL_BTN")}) != 0)
        return;
    // The braces fill the job by position, so this order must match its declaration.
    PdfOutputJob job{_pageArray, _pdfFontArray, _xmlDefineArray, _orderFormDefineArray, _saveFileName};
    const int result = services_->runPdfOutput(job);
    // Result 1 opens the file and closes the dialog with 1. Result 0 shows an error and keeps the
    // form open for another try; any other result keeps it open without a message.
    if (result == 1) {
        services_->openFileWithDefaultApplication(_saveFileName);
        done(1);
    } else if (result == 0) {
        alert(QStringLiteral("STR_PDF_CREATE_ERR_TITLE"), localizedString(QStringLiteral("STR_PDF_CREATE_ERR")),
              {QStringLiteral("STR_PDF_CREATE_ERR_OK_BTN")});
    }
}

void PdfOutputWindowController::cancel() { done(0); }

// QDialog calls reject when Escape is pressed, so that key takes the same way out as the Cancel
// button.
void PdfOutputWindowController::reject() { cancel(); }

void PdfOutputWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the window also ends the dialog with result 0, so the caller sees no difference from
    // Cancel.
    event->accept();
    cancel();
}

// --- typing ---

bool PdfOutputWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; it goes on to the base class and reaches the field as usual.
    if (event->type() == QEvent::FocusIn)
        if (auto* field = dynamic_cast<PdfTextField*>(watched))
            controlTextDidBeginEditing(field);
    return QDialog::eventFilter(watched, event);
}

// One remembered text serves all fields, so it must be renewed whenever another field gains the
// focus; otherwise a rejected edit would bring back the text of the previous field.
void PdfOutputWindowController::controlTextDidBeginEditing(PdfTextField* field) { _tmpTextString = field->text(); }

void PdfOutputWindowController::controlTextDidChange(PdfTextField* field)
{
    const QString text = field->text();
    // An edit is undone only if the new text is invalid and the remembered one is valid. If the
    // remembered text is itself invalid, the edit stands, so the user can correct it step by step.
    if (!field->ValidateInput(text) && field->ValidateInput(_tmpTextString)) {
        // The cursor and the selection are read before setText, which moves the cursor to the end.
        const int position = field->cursorPosition();
        const int selection = field->selectedText().size();
        // One typed character moved the cursor by one, so it steps back: typing "x" after "12"
        // gives position 3 and the caret returns to 2. After pasting three characters there,
        // position 5 gives 4, which is limited to the old length of 2.
        int caret = position <= 0 || _tmpTextString.isEmpty() ? 0 : position - 1;
        caret = std::min({caret, field->maxLength(), int(_tmpTextString.size())});
        field->setText(_tmpTextString);
        if (selection > 0)
            field->setSelection(caret, selection);
        else
            field->setCursorPosition(caret);
        return;
    }
    // An accepted text becomes the one that the next rejected edit returns to.
    _tmpTextString = text;
}

} // namespace lumora
