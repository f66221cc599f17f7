/*
 * Checks the answer given by waiting on background syncs: true when the batches handed over all
 * succeeded or none was handed over, false when one held a missing file. The cases write their
 * files while the table is built, then queue their batches, wait once for the result and wait
 * again to see it reset.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QString written(const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    AtomicFile file(path);
    EXPECT_TRUE(file.open());
    file.file().write("picture bytes");
    // EXPECT is used here because gtest's ASSERT macros need a function returning void, and this
    // one returns the path.
    EXPECT_TRUE(file.commitUnsynced());
    return path;
}

} // namespace

TEST(AtomicFile, BackgroundSyncsAnswerWhetherEveryBatchReachedTheDisk)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    const QString missing = folder.filePath(QStringLiteral("gone.jpg"));
    const struct {
        const char* label;
        std::vector<QStringList> batches;
        bool synced;
    } cases[] = {
        {"nothing handed", {}, true},
        {"one batch", {{written(folder, QStringLiteral("a.jpg")), written(folder, QStringLiteral("b.jpg"))}}, true},
        {"several batches", {{written(folder, QStringLiteral("c.jpg"))}, {written(folder, QStringLiteral("d.jpg"))}}, true},
        {"a file that is not there", {{written(folder, QStringLiteral("e.jpg")), missing}}, false},
        {"a failed batch among good ones", {{written(folder, QStringLiteral("f.jpg"))}, {missing}, {}}, false},
    };
    for (const auto& c : cases) {
        for (const QStringList& batch : c.batches)
            AtomicFile::syncInBackground(batch, folder.path());
        EXPECT_EQ(AtomicFile::waitForBackgroundSyncs(), c.synced) << c.label;
        // A failure is told once; the next wait starts clean.
        EXPECT_TRUE(AtomicFile::waitForBackgroundSyncs()) << c.label;
    }
}
