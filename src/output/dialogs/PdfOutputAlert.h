#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumora {

// One alert of the output dialogs: texts already looked up, buttons left to right in their
// order of importance. A runner returns the index of the button chosen (-1 for none).
struct PdfOutputAlert {
    QString title;
    QString message;
    QStringList buttons;
    // No button answers to Return or Escape.
    bool noKeyEquivalents = false;
};

using PdfOutputAlertRunner = std::function<int(const PdfOutputAlert&)>;

// The text of `key` with its "%@" placeholders filled from `args` in order; the text as it
// stands when its placeholders do not match the arguments.
QString pdfOutputText(const QString& key, const QStringList& args);

// The standard runner: a modal message box.
int runPdfOutputAlert(const PdfOutputAlert& alert);

} // namespace lumora
