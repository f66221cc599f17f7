#pragma once

#include <QLocale>

namespace lumora::testing {

// For tests whose expected texts are written as a C user types and reads them ("12.50 mm"):
// while it lives, QLocale's default is C; afterwards the environment's again, as in the
// application. The tests of other locales' texts run without it.
class CLocaleTexts {
public:
    CLocaleTexts() { QLocale::setDefault(QLocale::c()); }
    ~CLocaleTexts() { QLocale::setDefault(QLocale::system()); }
    CLocaleTexts(const CLocaleTexts&) = delete;
    CLocaleTexts& operator=(const CLocaleTexts&) = delete;
};

} // namespace lumora::testing
