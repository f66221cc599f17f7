// The start-up checks of the shell: language and office, definition files, software.
#include "app/delegate/KROAppllicationDelegate.h"

#include "app/service/DefineFileUpdateWindowController.h"
#include "services/KROConfigurationData.h"
#include "app/service/KROUpdateWindowController.h"
#include "app/service/LanguageSelectWindowController.h"

namespace lumora {

bool KROAppllicationDelegate::checkLanguageSelect()
{
    // The lists are read afresh so that files renewed by a definition update take effect now.
    KROConfigurationData& store = KROConfigurationData::sharedInstance();
    store.setAlertHandler(alertHandler_);
    store.makeLanguageInfoDic();
    store.makeOfficeInfoList();
    LanguageSelectWindowController window(*this, store.languageInfoDic(), store.officeInfoList());
    return window.checkLanguageSelect();
}

int KROAppllicationDelegate::checkDefineFileUpdate()
{
    DefineFileUpdateWindowController window(*this);
    return window.checkUpdate();
}

int KROAppllicationDelegate::checkAppUpdate()
{
    KROUpdateWindowController window(*this);
    return window.checkUpdate();
}

} // namespace lumora
