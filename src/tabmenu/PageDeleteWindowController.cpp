/*
 * Runs a modal sheet in which the user ticks a set number of pages. runModal builds the widgets on
 * its first call and returns 1 for OK or 0 for another ending; checkPageArray then gives the
 * ticked page indexes. Each tick comes back through clickDeleteCheckBox to updateNeedSelectPages,
 * which recounts and sets the guidance text, the OK button and whether more boxes may be ticked.
 * The page list and choosable indexes must be in place before awakeFromNib, since it hands them to
 * the grid just once.
 */
#include "tabmenu/PageDeleteWindowController.h"

#include "platform/Strings.h"
#include "tabmenu/PageDeleteThumbnailView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

#include <algorithm>

namespace lumora {

namespace {

constexpr int kGridWidth = 560;
constexpr int kGridHeight = 420;

QString text(const char* key) { return localizedString(QLatin1String(key)); }

// "%ld" (or "%d", "%@") places of a format filled in order.
QString formatted(QString format, std::initializer_list<qint64> values)
{
    for (const qint64 value : values) {
        // Each pass fills the first place left, so "%ld of %ld" with 2 and 3 becomes "2 of 3";
        // values beyond the last place are ignored.
        const QRegularExpression place(QStringLiteral("%(ld|lld|d|@)"));
        const QRegularExpressionMatch match = place.match(format);
        if (!match.hasMatch())
            break;
        format.replace(match.capturedStart(), match.capturedLength(), QString::number(value));
    }
    return format;
}

} // namespace

PageDeleteWindowController::PageDeleteWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageDeleteWindow"));
}

PageDeleteWindowController::~PageDeleteWindowController() = default;

void PageDeleteWindowController::awakeFromNib()
{
    // Later runs reuse the same widgets, so ticks from an earlier run are still there.
    if (_loaded)
        return;
    _loaded = true;
    setWindowTitle(text("STR_DEL_TITLE"));
    setFixedSize(kGridWidth + 40, kGridHeight + 130);
    _guidanceLabel = new QLabel(this);
    _guidanceLabel->setGeometry(20, 12, kGridWidth, 44);
    _guidanceLabel->setWordWrap(true);

    _scrollArea = new QScrollArea(this);
    _scrollArea->setGeometry(20, 62, kGridWidth, kGridHeight);
    _scrollArea->setWidgetResizable(false);
    _thumbnailView = new PageDeleteThumbnailView;
    _thumbnailView->setSheetFrame(QSize(kGridWidth, kGridHeight));
    _thumbnailView->setAllowMutiSelect(false);
    _thumbnailView->setIsInfoView(true);
    _thumbnailView->resize(kGridWidth, kGridHeight);
    _scrollArea->setWidget(_thumbnailView);
    _scrollArea->viewport()->installEventFilter(this);

    _cancelButton = new QPushButton(text("STR_DEL_CANCEL_BTN"), this);
    // OK ends at x 580, in line with the grid's right edge at 20 + 560; Cancel spans 280 to 420,
    // leaving a gap of 10 before OK.
    _cancelButton->setGeometry(kGridWidth + 20 - 300, kGridHeight + 80, 140, 32);
    _okButton = new QPushButton(text("STR_DEL_OK_BTN"), this);
    _okButton->setGeometry(kGridWidth + 20 - 150, kGridHeight + 80, 150, 32);
    _okButton->setDefault(true);
    connect(_okButton, &QPushButton::clicked, this, &PageDeleteWindowController::clickOk);
    connect(_cancelButton, &QPushButton::clicked, this, &PageDeleteWindowController::clickCancel);

    _thumbnailView->setType(1);
    _thumbnailView->setCanDeletePageArray(_canDeletePageArray);
    _thumbnailView->clickDeleteCheckBox = [this] { updateNeedSelectPages(); };
    _thumbnailView->createPageDeleteThumbnail(_pageArray);
    _thumbnailView->setRelatedDispArg(true);
    _thumbnailView->placeCheckBoxes();
    updateNeedSelectPages();
}

bool PageDeleteWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (_scrollArea && watched == _scrollArea->viewport() && event->type() == QEvent::Resize && _thumbnailView) {
        _thumbnailView->setRelatedDispArg(true);
        // The boxes are placed last, since their positions come from the cell rectangles.
        _thumbnailView->placeCheckBoxes();
    }
    return QDialog::eventFilter(watched, event);
}

int PageDeleteWindowController::runModal()
{
    awakeFromNib();
    // Reset before exec, so that a run ended without clickOk can't return the 1 of an earlier run.
    _code = 0;
    exec();
    return _code;
}

qint64 PageDeleteWindowController::calcCheckPages() const
{
    if (!_thumbnailView)
        return 0;
    const auto& boxes = _thumbnailView->checkBoxArray();
    return qint64(std::count_if(boxes.begin(), boxes.end(), [](const QCheckBox* box) { return box->isChecked(); }));
}

void PageDeleteWindowController::updateNeedSelectPages()
{
    // With 3 pages needed and 1 ticked, the text gets 2 and 3, OK is off and more ticks are
    // allowed; at 3 ticked, remaining is 0, OK comes on and the unticked boxes are disabled.
    const qint64 remaining = _needSelectPages - calcCheckPages();
    if (_guidanceLabel)
        _guidanceLabel->setText(text("STR_DEL_LBL") + QLatin1Char('\n')
                                + formatted(text("STR_DEL_DEL_NUM"), {std::max<qint64>(remaining, 0), _needSelectPages}));
    if (_okButton)
        _okButton->setEnabled(remaining <= 0);
    if (_thumbnailView)
        _thumbnailView->canAddDeletePage(remaining > 0);
}

QVariantList PageDeleteWindowController::checkPageArray() const
{
    QVariantList indexes;
    if (!_thumbnailView)
        return indexes;
    // Box i belongs to page i, so walking the boxes gives the pages in ascending order.
    const auto& boxes = _thumbnailView->checkBoxArray();
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            indexes.append(qint64(i));
    return indexes;
}

void PageDeleteWindowController::clickOk()
{
    // Only the exact count leads on, also when OK is reached another way than its button.
    if (_needSelectPages - calcCheckPages() > 0)
        return;
    _code = 1;
    done(1);
}

void PageDeleteWindowController::clickCancel()
{
    _code = 0;
    done(0);
}

// QDialog calls reject for the Escape key, so that also ends with code 0.
void PageDeleteWindowController::reject() { clickCancel(); }

void PageDeleteWindowController::closeEvent(QCloseEvent* event)
{
    clickCancel();
    event->accept();
}

} // namespace lumora
