#pragma once

#include "foundation/progress/PIController.h"

namespace lumora {

class LORMaterialManager;

// The material update window: reloads the category lists of every material kind from the service
// while its bar advances by kind. It shows no buttons, cannot be cancelled and closes by itself
// (kModalAbort); its result is always false.
class LORUpdateMaterialPIController : public PIController {
    Q_OBJECT
public:
    static constexpr int kModalAbort = -1001;

    explicit LORUpdateMaterialPIController(QWidget* parent = nullptr);

    void setMaterialManager(LORMaterialManager* manager) { _materialManager = manager; }

protected:
    void awakeFromNib() override;
    void setControllTitlrString() override;
    void startThread() override;
    void runThread(const QVariant& input) override;
    void endThread() override;
    void reject() override {}

private:
    LORMaterialManager* _materialManager = nullptr;
};

} // namespace lumora
