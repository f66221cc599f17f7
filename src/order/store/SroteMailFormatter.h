#pragma once

#include "order/store/SroteFormatter.h"

namespace lumora {

// The store form's mail-address formatter: the length formatter with a limit of 200.
class SroteMailFormatter : public SroteFormatter {
    Q_OBJECT
public:
    explicit SroteMailFormatter(QObject* parent = nullptr) : SroteFormatter(parent, 200) {}
};

} // namespace lumora
