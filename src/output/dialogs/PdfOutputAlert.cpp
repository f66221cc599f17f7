/*
 * Fills the placeholders of localized texts and shows an alert as a modal message box, turning the
 * pressed button back into its index.
 */
#include "output/dialogs/PdfOutputAlert.h"

#include "platform/Strings.h"

#include <QMessageBox>
#include <QPushButton>

namespace lumora {

QString pdfOutputText(const QString& key, const QStringList& args)
{
    // One pass over the text: a value never becomes part of the format.
    const QString format = localizedString(key);
    // The text "100%% of %@" with the argument "A" gives "100% of A"; a leftover argument or an
    // unknown placeholder gives back the raw text.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const QChar c = format[++i];
        if (c == QLatin1Char('%')) {
            out += c;
        } else if (c == QLatin1Char('@') && next < args.size()) {
            out += args[next++];
        } else {
            return format;
        }
    }
    return next == args.size() ? out : format;
}

int runPdfOutputAlert(const PdfOutputAlert& alert)
{
    QMessageBox box;
    box.setWindowTitle(alert.title);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.push_back(box.addButton(title, QMessageBox::AcceptRole));
    if (!alert.noKeyEquivalents && !buttons.empty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    // The pointers were kept in the order of alert.buttons, so the position found here is the
    // caller's index.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    return -1;
}

} // namespace lumora
