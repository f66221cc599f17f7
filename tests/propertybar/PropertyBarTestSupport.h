#pragma once

// A property bar of its own (no installed fonts, no service) and a recorder of what it posts.
#include "foundation/color/ColorRGB.h"
#include "support/CLocaleTexts.h"
#include "foundation/color/LORColorSelectWindowController.h"
#include "foundation/controls/MenuTextField.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "propertybar/AppMenuViewController.h"
#include "propertybar/LORBaseMenuView.h"
#include "propertybar/LORMenuSupport.h"
#include "propertybar/text/LORFontList.h"

#include <QApplication>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace lumora::testing {

// Every listed notification posted while the recorder lives, in order.
struct PostRecorder {
    struct Post {
        QString name;
        QVariant object;
        QVariantMap userInfo;
    };
    std::vector<Post> posts;
    std::vector<ObserverHandle> handles;
    explicit PostRecorder(std::initializer_list<const char*> names)
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        for (const char* name : names)
            handles.emplace_back(center, center.addObserver(QLatin1String(name), [this](const Notification& n) {
                posts.push_back({n.name, n.object, n.userInfo});
            }));
    }
    QStringList names() const
    {
        QStringList list;
        for (const Post& p : posts)
            list << p.name;
        return list;
    }
};

inline std::shared_ptr<LORFontList> emptyFontList()
{
    return std::make_shared<LORFontList>([] { return std::vector<LORFontList::Face>(); }, LORFontList::ExclusionSource(),
                                         std::chrono::milliseconds(0), QString());
}

// Types into a field and presses Return.
inline void enter(MenuTextField* edit, const QString& text)
{
    edit->setText(text);
    NotificationCenter::defaultCenter().post(QStringLiteral("TEXTFIELDENTER"),
                                             QVariant::fromValue(static_cast<QObject*>(edit)), {}, edit);
}

// Answers the next colour window: tries each colour (red, green, blue), then OK or cancel.
inline void answerColorWindow(std::vector<std::array<int, 3>> tries, bool ok)
{
    QTimer::singleShot(0, [tries, ok] {
        auto* window = qobject_cast<LORColorSelectWindowController*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        for (const auto& c : tries) {
            window->colorRGB().setSelectColorRedGreenBlue(c[0], c[1], c[2]);
            window->postSelectedColorNotification();
        }
        window->done(ok ? LORColorSelectWindowController::kResultOK : LORColorSelectWindowController::kResultCancel);
    });
}


class PropertyBarTest : public ::testing::Test {
protected:
    // The expected texts are a C user's.
    lumora::testing::CLocaleTexts cTexts_;
    void SetUp() override
    {
        setRulerUnit(1);
        bar = std::make_unique<AppMenuViewController>(nullptr, emptyFontList());
        bar->resize(1400, AppMenuViewController::kBarHeight);
        bar->show();
    }
    void TearDown() override
    {
        bar.reset();
        UserDefaults::standard().remove(QStringLiteral("DocumentWindowSetting"));
    }

    static void setRulerUnit(int unit)
    {
        UserDefaults::standard().setObject(QStringLiteral("DocumentWindowSetting"),
                                           QVariantMap{{QStringLiteral("DocumentWindowRulerUnit"), unit}});
    }

    // A report as the page editing view posts it: micrometres, a page of 2540 x 5080 pixels at
    // 254 dpi unless told.
    static QVariantMap report(qint64 kind, QRectF rect = {}, QVariantMap extra = {}, QSizeF page = {2540, 5080},
                              float dpi = 254)
    {
        QVariantMap r{{QStringLiteral("AppMenuObjType"), kind},
                      {QStringLiteral("AppMenuDpi"), QVariant(dpi)},
                      {QStringLiteral("AppMenuWbSize"), page},
                      {QStringLiteral("AppMenuRectangle"), rect},
                      {QStringLiteral("AppMenuAngle"), 0.0},
                      {QStringLiteral("AppMenuIsLocked"), false},
                      {QStringLiteral("AppMenuIsGrouped"), false}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }
    void post(const QVariantMap& r)
    {
        NotificationCenter::defaultCenter().post(QStringLiteral("DOCWNDSELECTOBJECT"), r);
    }
    LORBaseMenuView* shown() const { return bar->visiblePane(); }
    MenuTextField* field(LORBaseMenuView::Field f) const { return shown()->field(f); }
    // Types into a field of the visible pane and presses Return.
    void type(LORBaseMenuView::Field f, const QString& text) { enter(field(f), text); }

    std::unique_ptr<AppMenuViewController> bar;
};

} // namespace lumora::testing
