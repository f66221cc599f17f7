#pragma once

#include <QString>

namespace lumora {

// Why an XML parse failed. code is libxml2's error number or one of the negative codes below.
struct XmlParseError {
    static constexpr int kAborted = -1;     // the delegate called abortParsing()
    static constexpr int kTooLarge = -2;    // input beyond XmlLibrary::kMaxInputSize
    static constexpr int kUnreadable = -3;  // the file could not be read
    static constexpr int kPastLimits = -4;  // more elements, attributes, depth or text than XmlShapeScanner allows

    int code = 0;
    int line = 0;
    int column = 0;
    QString message;

    bool isError() const { return code != 0; }
    // "line 3: ..." for logs and error texts.
    QString description() const;
};

} // namespace lumora
