#pragma once

// A page editing view on a page of 2000 x 3000 pixels at 254 dpi in a clean shell.
#include "editor/DocumentBaseViewController.h"
#include "editor/KRODocumentScrollView.h"
#include "editor/KRODocumentView.h"
#include "model/PageTestSupport.h"
#include "objects/ScreenPreviews.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace lumora::testing {

class EditorTest : public PageTest {
protected:
    void TearDown() override
    {
        UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
        PageTest::TearDown();
    }

    // The view inside its scroll view, sized for the page at fit zoom.
    void makeView(QSize area = {400, 500})
    {
        scroll = std::make_unique<KRODocumentScrollView>();
        scroll->resize(area);
        view = new KRODocumentView;
        controller = new DocumentBaseViewController(scroll.get(), view);
        controller->setPageObject(page.get());
    }

    // The view's paint event leaves pictures to the workers: spins the event loop until every
    // decode it asked for has reached its object.
    static bool waitForScreenPreviews()
    {
        const QDeadlineTimer deadline(60000);
        QCoreApplication::processEvents();
        while (!ScreenPreviews::shared().idle() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return ScreenPreviews::shared().idle();
    }

    // Every "DOCWNDSELECTOBJECT" report posted while the recorder lives.
    struct ReportRecorder {
        std::vector<QVariantMap> reports;
        ObserverHandle handle;
        ReportRecorder()
            : handle(NotificationCenter::defaultCenter(),
                     NotificationCenter::defaultCenter().addObserver(
                         QStringLiteral("DOCWNDSELECTOBJECT"),
                         [this](const Notification& n) { reports.push_back(n.object.toMap()); }))
        {
        }
    };

    std::unique_ptr<KRODocumentScrollView> scroll;
    KRODocumentView* view = nullptr;
    DocumentBaseViewController* controller = nullptr;
};

} // namespace lumora::testing
