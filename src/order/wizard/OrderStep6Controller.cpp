/*
 * Takes an order from its number to its registration. executeOrder gathers pages, profiles,
 * definitions and file names on the main thread; a worker thread then writes one PDF per book and
 * uploads them, and endThread, back on the main thread, registers the order and posts orderResult.
 * Both threads share _threadStateFlag: 0 runs, 1 pauses, 2 stops, -1 means no run. The worker
 * touches the widgets through runOnMainThreadAndWait, so the main thread must keep handling events
 * for as long as the worker lives.
 */
#include "order/wizard/OrderStep6Controller.h"

#include "foundation/utils/KROUtilsPaths.h"
#include "model/album/KROAlbumObject.h"
#include "model/bookspec/KROBookSpecReader.h"
#include "model/page/KROPageObject.h"
#include "order/wizard/OrderInfoManager.h"
#include "order/wizard/OrderWizardAlbums.h"
#include "order/wizard/OrderWizardCommands.h"
#include "output/driver/KROOutputDefinitionReader.h"
#include "output/driver/KROOutputModelPage.h"
#include "output/driver/KROOutputServices.h"
#include "output/driver/KROPdfBookWriter.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SafePath.h"
#include "platform/StandardFolders.h"
#include "platform/Strings.h"
#include "platform/gfx/Geometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace lumora {

namespace {

constexpr double kMaxPI = 100.0;

QString text(const char* key) { return localizedString(QLatin1String(key)); }

QString progressMessage(double value)
{
    // The localized text may hold either placeholder, so both are tried. The fraction is cut, not
    // rounded: 42.9 shows as 42.
    QString message = text("STR_ORDER_PROGRESS_RASTERRIS_MSG");
    message.replace(QStringLiteral("%d"), QString::number(int(value)));
    message.replace(QStringLiteral("%ld"), QString::number(int(value)));
    return message;
}

// A definition path of an album's user-definition dictionary, inside the definition folder.
QString albumDefinitionPath(const QVariantMap& userDefDict, const char* key)
{
    QString relative = userDefDict.value(QLatin1String(key)).toString();
    // Leading slashes go so that the entry counts as relative to the definition folder: "/a/b.xml"
    // becomes "a/b.xml".
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        return {};
    // An absent entry and a refused join both come back as an empty path, so callers have one
    // failure value to test.
    return safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), relative, true).value_or(QString());
}

QString albumColorProfile(const QVariantMap& userDefDict)
{
    // An empty result raises no alert here; OutputPDF fails the book when its profile path is
    // empty.
    const QString file =
        userDefDict.value(QStringLiteral("BookAttributes")).toMap().value(QStringLiteral("ColorSpaceFile")).toString();
    return safeJoinPath(KROUtilsPaths::xmlRootFolderPath(), file, true).value_or(QString());
}

void postFromStep(const QString& name, const QString& key, bool value, const void* sender)
{
    NotificationCenter::defaultCenter().post(name, {}, {{key, value}}, sender);
}

// Alerts a definition file that is missing or unreadable; true when the status is one of them.
bool alertedDefinitionFailure(KROOutputDefinitionReader::Status status, const QString& path)
{
    if (status != KROOutputDefinitionReader::Status::Missing && status != KROOutputDefinitionReader::Status::Unreadable)
        return false;
    KROOutputServices::instance().showDefinitionAlert(status == KROOutputDefinitionReader::Status::Missing
                                                          ? QStringLiteral("STR_LANG_ERR_XML_FAILED")
                                                          : QStringLiteral("STR_LANG_ERR_XML_READ_FAILED"),
                                                      path);
    return true;
}

// The parameters of book `index`'s definitions: its own values, "%input_qty" its copies.
std::function<std::optional<QString>(const QString&)> bookParameters(qint64 index, const OrderBookData* book)
{
    // The copies are read once, so the returned function does not hold on to the book. Without
    // book data the count is 1.
    const QString copies = QString::number(book ? book->bookNum() : 1);
    return [index, copies](const QString& param) -> std::optional<QString> {
        if (param == QLatin1String("%input_qty"))
            return copies;
        return OrderWizardAlbums::paramElement(param, index);
    };
}

} // namespace

OrderStep6Controller::OrderStep6Controller(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    _waitLbl = new QLabel(text("STR_ORDER_PROGRESS_CAPTION"), this);
    QFont caption = _waitLbl->font();
    caption.setBold(true);
    caption.setPointSize(14);
    _waitLbl->setFont(caption);
    _progressIndicator = new QProgressBar(this);
    _progressIndicator->setRange(0, int(kMaxPI));
    _progressIndicator->setValue(0);
    _guidanceLabel = new QLabel(this);
    _cancelOdrBtn = new QPushButton(text("STR_PROGRESS_CANCEL_BTN"), this);
    _cancelOdrBtn->hide();
    layout->addStretch();
    layout->addWidget(_waitLbl);
    layout->addWidget(_progressIndicator);
    layout->addWidget(_guidanceLabel);
    layout->addWidget(_cancelOdrBtn, 0, Qt::AlignRight);
    layout->addStretch();
    connect(_cancelOdrBtn, &QPushButton::clicked, this, &OrderStep6Controller::setCanselFlag);
}

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so the worker has to be joined first.
OrderStep6Controller::~OrderStep6Controller() { stopAndWait(); }

void OrderStep6Controller::stopAndWait()
{
    // Set before the wait, because the loop below may itself run endThread, which then only cleans
    // up and neither registers the order nor posts a result.
    destroying_ = true;
    if (!worker_.joinable())
        return;
    if (_runThreadFlag)
        _threadStateFlag = 2;
    // The worker hands its last steps to this thread: keep them moving until it ends.
    while (_runThreadFlag)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // _runThreadFlag falls inside the worker's last call to the main thread, so the thread itself
    // may still be returning at this point; the join covers that remainder.
    worker_.join();
}

QString OrderStep6Controller::temporaryFolder() const
{
    // Empty before the first order and again after endThread has dropped the folder.
    return runFolder_ && runFolder_->isValid() ? runFolder_->path() : QString();
}

QString OrderStep6Controller::safeFileStem(const QString& orderNumber)
{
    // Keeps ASCII letters, digits, "-" and "_" of the first 64 characters and turns the rest into
    // "_": "A/12 b" gives "A_12_b". Different numbers can share a stem, "A/1" and "A_1" for one,
    // so the caller adds the book index to the file name.
    QString stem;
    for (const QChar c : orderNumber.left(64)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
        stem.append(plain ? c : QLatin1Char('_'));
    }
    return stem.isEmpty() ? QStringLiteral("order") : stem;
}

// The argument means hidden: true takes the button away.
void OrderStep6Controller::cancelOrderBtnState(bool hidden) { _cancelOdrBtn->setVisible(!hidden); }

void OrderStep6Controller::setValuePI(double value)
{
    // The exact value is kept apart from the bar, which shows whole numbers only; otherwise the
    // fractions of many small page steps would be lost.
    piValue_ = std::clamp(value, 0.0, kMaxPI);
    _progressIndicator->setValue(int(piValue_));
}

void OrderStep6Controller::requestIncrementPI(double value)
{
    if (!_runThreadFlag)
        return;
    // The addition happens on the main thread, where the value is also reset, and the worker waits
    // until it is done.
    runOnMainThreadAndWait([this, value] { setValuePI(piValue_ + value); });
}

void OrderStep6Controller::setGuidance(const QString& message)
{
    runOnMainThreadAndWait([this, message] { _guidanceLabel->setText(message); });
}

void OrderStep6Controller::postApiError()
{
    postFromStep(QStringLiteral("orderAPIError"), QStringLiteral("orderAPIErrValue"), true, this);
}

bool OrderStep6Controller::checkPdfInfoData()
{
    // Every book is checked against its own definition: a later book made for another
    // product must not reach the print service unchecked.
    for (qint64 book = 0; book < qint64(_pagesArray.size()); ++book) {
        const QString path = albumDefinitionPath(OrderWizardAlbums::userDefDict(book), "BookSpecFilePath");
        const std::optional<QVariantMap> definition = path.isEmpty() ? std::nullopt : KROBookSpecReader::read(path);
        if (!definition)
            return false;
        const QVariantList files = definition->value(QStringLiteral("DataFile")).toList();
        const KROAlbumObject* album = OrderWizardAlbums::album(book);
        if (!album)
            return false;
        for (KROPageServices* service : album->getPageArray()) {
            // executeOrder leaves a page of another type out of _pagesArray. Failing here keeps
            // such a book from being printed with pages missing.
            const auto* page = dynamic_cast<const KROPageObject*>(service);
            if (!page)
                return false;
            // The first entry whose DataFile_ID equals the page's file ID is the one compared. A
            // page without an entry fails, and so does any difference in size, offset, lines or
            // quadrangles. An album without pages passes here and is refused later by OutputPDF.
            QVariantMap match;
            for (const QVariant& file : files)
                if (file.toMap().value(QStringLiteral("DataFile_ID")).toString() == page->getPageFileId()) {
                    match = file.toMap();
                    break;
                }
            if (match.isEmpty())
                return false;
            const QVariantMap size = match.value(QStringLiteral("PDFPageSize")).toMap();
            if (!(gfx::sizeFromString(size.value(QStringLiteral("Size")).toString()) == page->getPdfPageSize())
                || !(gfx::pointFromString(size.value(QStringLiteral("Offset")).toString()) == page->getPdfPageOffset())
                || match.value(QStringLiteral("PDFLine")).toList() != page->getPdfLineArray()
                || match.value(QStringLiteral("PDFQuadrangle")).toList() != page->getPdfQuadArray())
                return false;
        }
    }
    return true;
}

bool OrderStep6Controller::setXmlDefine()
{
    _xmlDefineArray.clear();
    const qint64 n = OrderWizardAlbums::count();
    if (n == 0 || !_inputData)
        return false;
    for (qint64 i = 0; i < n; ++i) {
        const QString path = albumDefinitionPath(OrderWizardAlbums::userDefDict(i), "XMLFormatFilePath");
        const auto resolver = bookParameters(i, _inputData->bookDataFromIndex(i));
        QStringList fragments;
        const auto status = KROOutputDefinitionReader::readXmlFormat(path, true, &fragments, resolver);
        if (alertedDefinitionFailure(status, path))
            return false;
        // Only a definition that was read and came out empty is an error. Any other status that
        // got past the alert still adds its list, so that entry i belongs to book i.
        if (status == KROOutputDefinitionReader::Status::Read && fragments.isEmpty())
            return false;
        _xmlDefineArray.push_back(fragments);
    }
    return true;
}

bool OrderStep6Controller::setOrderFormDefine()
{
    _pdfFontArray.clear();
    _orderFormDefineArray.clear();
    const qint64 n = OrderWizardAlbums::count();
    if (n == 0 || !_inputData)
        return false;
    for (qint64 i = 0; i < n; ++i) {
        const QString path = albumDefinitionPath(OrderWizardAlbums::userDefDict(i), "OrderFormFilePath");
        const auto resolver = bookParameters(i, _inputData->bookDataFromIndex(i));
        QVariantList fonts;
        QVariantList items;
        const auto status = KROOutputDefinitionReader::readOrderForm(path, &fonts, &items, resolver);
        if (alertedDefinitionFailure(status, path))
            return false;
        if (status == KROOutputDefinitionReader::Status::Read && items.isEmpty())
            return false;
        // Fonts and items are added together, after both checks, because OutputPDF reads both
        // arrays with the same book index.
        _pdfFontArray.push_back(fonts);
        _orderFormDefineArray.push_back(items);
    }
    return true;
}

void OrderStep6Controller::executeOrder(bool flag)
{
    (void)flag;
    _waitLbl->setText(text("STR_ORDER_PROGRESS_CAPTION"));
    setValuePI(0);
    _guidanceLabel->setText(progressMessage(0));
    _pagesArray.clear();
    _pdfFontArray.clear();
    _xmlDefineArray.clear();
    _orderFormDefineArray.clear();
    _iccPathArray.clear();
    const qint64 n = OrderWizardAlbums::count();
    if (n == 0 || !_inputData || _inputData->bookDatasCount() != n || _runThreadFlag) {
        // An order without its books cannot run: back to the confirmation.
        postFromStep(QStringLiteral("orderResult"), QStringLiteral("orderValue"), false, this);
        return;
    }
    // Each book adds one page list and one profile, even if its album is missing or the profile is
    // empty. Skipping an entry would shift the later books against their definitions and file
    // names.
    for (qint64 i = 0; i < n; ++i) {
        std::vector<std::shared_ptr<KROOutputPage>> pages;
        if (const KROAlbumObject* album = OrderWizardAlbums::album(i))
            for (KROPageServices* page : album->getPageArray())
                if (auto* modelPage = dynamic_cast<KROPageObject*>(page))
                    pages.push_back(std::make_shared<KROOutputModelPage>(*modelPage));
        _pagesArray.push_back(std::move(pages));
        _iccPathArray.append(albumColorProfile(OrderWizardAlbums::userDefDict(i)));
    }
    // Comes before getOrderNo, so no order number is requested for books that do not match their
    // definitions.
    if (!checkPdfInfoData()) {
        orderWizardAlert(QStringLiteral("STR_COMMON_ERROR_TITLE"), text("STR_ORDER_WARNING_PDF_SIZE"),
                         {QStringLiteral("STR_COMMON_OK_BTN")});
        postApiError();
        return;
    }
    QVariantMap payment = _inputData->creditData();
    QVariantMap reply;
    // Starting at 1 makes the loop run at least once. While the command returns 1 it is sent
    // again; 0 goes on, and any other value ends the order as an API error.
    int result = 1;
    while (result == 1)
        result = OrderWizardCommands::current().getOrderNo(payment, &reply);
    if (result != 0) {
        postApiError();
        return;
    }
    // The reply is matched to the books by position, so its item count must equal the book count.
    const QVariantList items = reply.value(QStringLiteral("itemInfo")).toList();
    if (items.size() != n) {
        postApiError();
        return;
    }
    // Qt replaces the X's to make a unique folder. QTemporaryDir deletes the folder with its
    // contents when it is destroyed, so resetting runFolder_ is the cleanup.
    runFolder_ = std::make_unique<QTemporaryDir>(StandardFolders::runTemporaryFolder() + QStringLiteral("/order-XXXXXX"));
    if (!runFolder_->isValid()) {
        postApiError();
        return;
    }
    _saveFileNameArray.clear();
    _orderNoArray.clear();
    payment.insert(QStringLiteral("orderBookCnt"), n);
    if (!setXmlDefine() || !setOrderFormDefine()) {
        postApiError();
        return;
    }
    for (qint64 i = 0; i < n; ++i) {
        const QVariantList numbers = items[i].toMap().value(QStringLiteral("orderInfo")).toList();
        // The first entry may be a map with an "orderNo" or the plain number; both forms give the
        // same string. An empty list gives an empty number, which stops the order below.
        const QVariant first = numbers.isEmpty() ? QVariant() : numbers.first();
        const QString number = first.typeId() == QMetaType::QVariantMap
                                   ? first.toMap().value(QStringLiteral("orderNo")).toString()
                                   : first.toString();
        if (number.isEmpty()) {
            postApiError();
            return;
        }
        _orderNoArray.append(number);
        // The index in the key is how UploadPDF finds the number again: book 0 under "orderNo0",
        // book 1 under "orderNo1".
        payment.insert(QStringLiteral("orderNo%1").arg(i), number);
        // Number "A/12" of book 1 becomes "A_12-1.pdf".
        const QString path = runFolder_->path() + QStringLiteral("/%1-%2.pdf").arg(safeFileStem(number)).arg(i);
        if (QFile::exists(path))
            orderWizardAlert(QStringLiteral("STR_FILE_OVERWRITE_WARNING_TITLE"), text("STR_FILE_OVERWRITE_WARNING_MSG"),
                             {QStringLiteral("STR_FILE_OVERWRITE_WARNING_OK_BTN")});
        _saveFileNameArray.append(path);
    }
    // Has to precede startThread: the worker and endThread read the order numbers back through
    // creditData.
    _inputData->setCreditDate(payment);
    startThread();
}

void OrderStep6Controller::startThread()
{
    // A worker that has finished stays joinable until it is joined, and assigning a new thread
    // over a joinable one ends the program.
    if (worker_.joinable())
        worker_.join();
    // Both flags are set before the thread exists. Set later, the worker could still see the state
    // of the previous run, and requestIncrementPI would drop its first steps.
    _runThreadFlag = true;
    _threadStateFlag = 0;
    _cancelOdrBtn->setEnabled(true);
    worker_ = std::thread([this] { runThread(); });
}

bool OrderStep6Controller::waitWhilePaused()
{
    // Meant for the worker: on the main thread this sleep would hold up the very answer that ends
    // the pause. The result is false for state 2 only.
    while (_threadStateFlag.load() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return _threadStateFlag.load() != 2;
}

bool OrderStep6Controller::OutputPDF(int book)
{
    if (book < 0 || book >= int(_pagesArray.size()) || book >= _saveFileNameArray.size())
        return false;
    const auto& pages = _pagesArray[size_t(book)];
    const int n = int(pages.size());
    if (n == 0)
        return false;
    // The books share this folder for their page files; runThread removes it after the last one.
    const QString pageFolder = runFolder_->path() + QStringLiteral("/pages");
    QDir().mkpath(pageFolder);
    KROPdfBookWriter::Options options;
    options.pages = pages;
    options.fonts = _pdfFontArray[size_t(book)];
    options.items = _orderFormDefineArray[size_t(book)];
    options.xmlFragments = _xmlDefineArray[size_t(book)];
    options.orderForm = true;
    options.isCheck = false;
    options.outputPath = _saveFileNameArray[book];
    options.tempFolder = pageFolder;
    options.creator = QGuiApplication::applicationDisplayName();
    options.iccPath = _iccPathArray.value(book);
    options.languageCodePage = KROOutputServices::instance().languagePdfEncoding();
    options.threads = renderThreads_;
    options.paramResolver = [book](const QString& param) { return OrderWizardAlbums::paramElement(param, book); };
    // value() yields an empty string past the end of the list, so a missing profile and an
    // unresolved one both fail here, before the writer starts.
    if (options.iccPath.isEmpty())
        return false;

    KROPdfBookWriter::Callbacks callbacks;
    // Gives the writer a place to wait while the stop question is open; a false result tells it
    // that the run is to end.
    callbacks.checkpoint = [this] { return waitWhilePaused(); };
    callbacks.threadStateFlag = &_threadStateFlag;
    // A book adds 3 for its start and 100 shared among its pages. With 40 pages the first one
    // takes the value from 3 to 5.5, shown as 5. The full sum would be 103, which setValuePI holds
    // at 100. The text changes when a page starts, so it trails the bar by one step.
    callbacks.progress = [&](KROPdfBookWriter::Step step, int) {
        if (step == KROPdfBookWriter::Step::Started) {
            requestIncrementPI(0.03 * kMaxPI);
        } else if (step == KROPdfBookWriter::Step::PageStarting) {
            const double value = piValue_;
            setGuidance(progressMessage(value));
        } else if (step == KROPdfBookWriter::Step::PageDone) {
            requestIncrementPI(kMaxPI / n);
        }
    };
    // A stop may arrive after the writer's last checkpoint, so the flag is read once more. A file
    // finished under a stop counts as not written and is deleted.
    const bool written = KROPdfBookWriter::write(options, callbacks) && _threadStateFlag.load() != 2;
    if (!written)
        QFile::remove(options.outputPath);
    return written;
}

bool OrderStep6Controller::UploadPDF()
{
    setGuidance(text("STR_ORDER_PROGRESS_UPLOAD_MEG"));
    if (!waitWhilePaused())
        return false;
    const QVariantMap payment = _inputData->creditData();
    // Book by book: a book the service refused stops the order before the later books go up.
    for (qsizetype i = 0; i < _saveFileNameArray.size(); ++i) {
        // Each upload gets the whole payment data plus "orderNo", the number of just this book.
        QVariantMap one = payment;
        one.insert(QStringLiteral("orderNo"), payment.value(QStringLiteral("orderNo%1").arg(i)));
        if (OrderWizardCommands::current().pdfUpload(_saveFileNameArray[i], one) != 0)
            return false;
        // Also tested after the last book, so a stop during the final upload still keeps the order
        // from being registered. Books uploaded before a stop are not taken back here.
        if (!waitWhilePaused())
            return false;
    }
    return true;
}

void OrderStep6Controller::runThread()
{
    bool output = true;
    const qint64 m = _inputData->bookDatasCount();
    for (qint64 i = 0; i < m && output; ++i) {
        // The bar counts from 0 to 100 for each book, not once for the order.
        runOnMainThreadAndWait([this] { setValuePI(0); });
        output = OutputPDF(int(i));
    }
    if (output)
        output = UploadPDF();
    // Stored before the last call to the main thread, where endThread reads it to choose between
    // registration and alert.
    _output = output;
    // The PDFs go whether the run succeeded or not: uploading is over by now, and the registration
    // is handed the payment data, not the files.
    for (const QString& path : std::as_const(_saveFileNameArray))
        QFile::remove(path);
    QDir(runFolder_->path() + QStringLiteral("/pages")).removeRecursively();
    runOnMainThreadAndWait([this] {
        // Cleared on the main thread, where stopAndWait and setCanselFlag test it, so neither sees
        // it change in the middle of a step.
        _runThreadFlag = false;
        endThread();
    });
}

void OrderStep6Controller::endThread()
{
    // The step is being destroyed: the flag and the folder are settled, but no dialog,
    // registration or notification may start any more.
    if (destroying_) {
        _threadStateFlag = -1;
        runFolder_.reset();
        return;
    }
    bool success = false;
    if (_output) {
        // From here on the order is being registered and can no longer be cancelled.
        _cancelOdrBtn->setEnabled(false);
        int result = 1;
        // A retry the user asked for is sent again; only an answer counts as registered.
        while (result == 1)
            result = OrderWizardCommands::current().regBookData(_inputData->creditData());
        success = result == 0;
        setValuePI(kMaxPI);
    } else {
        // A stop sets _output to false just as a failed write or upload does, so all of them
        // arrive here.
        orderWizardAlert(QStringLiteral("STR_COMMON_ERROR_TITLE"), text("STR_PDF_CREATE_ERR"), {QStringLiteral("OK")});
    }
    // The state and the folder are settled before the post, so a receiver of orderResult finds the
    // run over.
    _runThreadFlag = false;
    _threadStateFlag = -1;
    runFolder_.reset();
    postFromStep(QStringLiteral("orderResult"), QStringLiteral("orderValue"), success, this);
}

void OrderStep6Controller::setCanselFlag()
{
    // Pauses the worker at its next checkpoint while the question is open; work already under way
    // goes on until then.
    _threadStateFlag = 1;
    const int answer = orderWizardAlert(QStringLiteral("STR_PRG_STOP_TITLE"), text("STR_PRG_STOP_MSG"),
                                        {QStringLiteral("STR_PRG_STOP_YES_BTN"), QStringLiteral("STR_PRG_STOP_NO_BTN")});
    if (answer == 0) {
        // The worker pauses only at checkpoints, so it may have finished while the question was
        // open. Nothing is left to stop then, and the 1 set above goes back to -1 unless the state
        // has changed since.
        if (!_runThreadFlag) {
            if (_threadStateFlag.load() == 1)
                _threadStateFlag = -1;
            return;
        }
        _cancelOdrBtn->setEnabled(false);
        _guidanceLabel->setText(text("STR_PRG_MESSAGE_STOP"));
        // Takes effect at the worker's next checkpoint. The button stays disabled until
        // startThread enables it for another run.
        _threadStateFlag = 2;
    } else if (_runThreadFlag) {
        // Any answer but the first lets the paused worker carry on from where it waits.
        _threadStateFlag = 0;
    } else if (_threadStateFlag.load() == 1) {
        _threadStateFlag = -1;
    }
}

} // namespace lumora
