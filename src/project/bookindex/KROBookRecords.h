#pragma once

#include <QString>

namespace lumora {

// One product by its five codes.
struct CBookInfo {
    QString bookType;
    QString size;
    QString page;
    QString finish;
    QString colorSpace;
};

// One chosen attribute of a product: the code as the book index writes it and the item's text.
struct TKROXMLValue {
    QString code;
    QString raw;
};

// The chosen colour space; `file` is the item's colour profile path.
struct TKROColorSpace {
    QString code;
    QString file;
    QString raw;
};

} // namespace lumora
