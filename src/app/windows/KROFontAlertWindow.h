#pragma once

#include "app/windows/KROAlertWindow.h"

#include <functional>

namespace lumora {

class AppServices;

// The invalid-font alert: its second button opens the print service's help page in the browser
// and leaves the alert open.
class KROFontAlertWindow : public KROAlertWindow {
    Q_OBJECT
public:
    explicit KROFontAlertWindow(const AppServices* services, QWidget* parent = nullptr);

    // The help page's address from the "URL" section's "LINK" with the query of the page.
    static QString helpAddress(const AppServices& services);
    // Opens an address; tests replace it.
    void setOpener(std::function<void(const QString&)> opener) { opener_ = std::move(opener); }

public Q_SLOTS:
    void onCancelButton() override;

private:
    const AppServices* services_;
    std::function<void(const QString&)> opener_;
};

} // namespace lumora
