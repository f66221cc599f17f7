/*
 * Points the XDG variables and HOME at folders below a temporary base and checks which path each
 * standard folder function returns and that the folder exists on disk. Each table row goes through
 * the same steps: a first value, removal of that folder, a second value, then the fall back to
 * HOME. The environment is changed between calls, so a path remembered from an earlier call would
 * fail.
 */
#include "platform/StandardFolders.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumora;

TEST(StandardFolders, FollowTheirVariablesAndAreMadeAgainWhenRemoved)
{
    const lumora::testing::TempDir base;
    const lumora::testing::ScopedEnvironmentVariable data("XDG_DATA_HOME"), config("XDG_CONFIG_HOME"),
        cache("XDG_CACHE_HOME"), home("HOME");
    using Folder = QString (*)();
    // Holds the functions and not their results, so each step of the loop asks afresh.
    const struct {
        const char* variable;
        Folder folder;
        const char* belowHome;
    } cases[] = {
        {"XDG_DATA_HOME", StandardFolders::userDataFolder, ".local/share"},
        {"XDG_CONFIG_HOME", StandardFolders::preferencesFolder, ".config"},
        {"XDG_CACHE_HOME", StandardFolders::cacheFolder, ".cache"},
    };
    const QString tail = QStringLiteral("/Zudidodi/LumoraEditor");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const QString first = base.file(QStringLiteral("first-") + QLatin1String(c.variable));
        setenv(c.variable, first.toUtf8().constData(), 1);
        EXPECT_EQ(c.folder(), first + tail);
        EXPECT_TRUE(QFileInfo(first + tail).isDir());

        // A folder removed while running comes back at the next ask.
        ASSERT_TRUE(QDir(first).removeRecursively());
        EXPECT_EQ(c.folder(), first + tail);
        EXPECT_TRUE(QFileInfo(first + tail).isDir());

        const QString second = base.file(QStringLiteral("second-") + QLatin1String(c.variable));
        setenv(c.variable, second.toUtf8().constData(), 1);
        EXPECT_EQ(c.folder(), second + tail);

        // Without the variable (or with a relative one) the folder lies below HOME, and follows it.
        for (const char* value : {"", "relative/path"}) {
            setenv(c.variable, value, 1);
            // Cut to three letters, the value adds no slash to the name: "" gives home- and
            // "relative/path" gives home-rel. The two differ, so the second pass also shows that a
            // changed HOME is followed.
            const QString homeFolder = base.file(QStringLiteral("home-") + QLatin1String(value).left(3));
            setenv("HOME", homeFolder.toUtf8().constData(), 1);
            EXPECT_EQ(c.folder(), homeFolder + QLatin1Char('/') + QLatin1String(c.belowHome) + tail) << value;
            EXPECT_TRUE(QFileInfo(homeFolder + QLatin1Char('/') + QLatin1String(c.belowHome) + tail).isDir());
        }
    }
}
