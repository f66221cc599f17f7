// The copying save's folder question in the real application: the folder of its pictures beside
// the file is about to be replaced. Save asks while that folder exists, until the book is told to
// stop asking; Save As asks before it replaces the folder beside another file, whatever the book
// was told; something there that is not a folder is refused with a message naming it.
#include "app/delegate/KROAppllicationDelegate.h"
#include "app/realshell/RealShellFixture.h"
#include "app/windows/KROAlertWindow.h"
#include "model/album/KROAlbumObject.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace lumora;
using namespace lumora::testing;

namespace {

class SaveFolderQuestion : public RealShell {
protected:
    struct Answer {
        bool ok = true;
        bool tick = false;
    };

    // The folder question, whenever it comes, gets the answer of the save under way.
    void answerEveryQuestion()
    {
        whenModal<KROAlertWindow>([this](KROAlertWindow* alert) {
            ++asked_;
            alert->checkbox()->setChecked(answer_.tick);
            (answer_.ok ? alert->okButton() : alert->cancelButton())->click();
            answerEveryQuestion();
        });
    }

    // Runs one save (`saveAs` with the path the panel gives) with the answer the folder question
    // gets if it comes; true when it was asked during this save.
    bool saveAnswering(bool saveAs, const QString& path, Answer answer, bool* saved = nullptr)
    {
        const int before = asked_;
        answer_ = answer;
        if (saveAs)
            panelAnswers << path;
        const QByteArray fileBefore = contents(path);
        EXPECT_TRUE(choose(1, saveAs ? 5 : 4));
        if (saved)
            *saved = contents(path) != fileBefore;
        return asked_ > before;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int asked_ = 0;
    Answer answer_;
};

TEST_F(SaveFolderQuestion, TheCopyingSaveAsksBeforeItReplacesAFolderAndRefusesWhatIsNoFolder)
{
    album()->setSaveMode(3);
    answerEveryQuestion();
    QDir().mkpath(scratch("books"));
    const QString book = scratch("books/Copy.kvd");

    // A new place with nothing beside: no question.
    bool saved = false;
    EXPECT_FALSE(saveAnswering(true, book, {}, &saved));
    EXPECT_TRUE(saved);
    ASSERT_TRUE(QFileInfo(scratch("books/Copy")).isDir());
    EXPECT_EQ(album()->getAlbumFilePath(), book);

    // Its own folder is there now: Save asks each time until told to stop.
    album()->setEditedFlag();
    EXPECT_TRUE(saveAnswering(false, book, {true, false}, &saved));
    EXPECT_TRUE(saved);
    album()->setEditedFlag();
    EXPECT_TRUE(saveAnswering(false, book, {true, true}, &saved));
    EXPECT_TRUE(saved);
    album()->setEditedFlag();
    EXPECT_FALSE(saveAnswering(false, book, {}, &saved)) << "told not to ask again";
    EXPECT_TRUE(saved);

    // Save As beside a folder of someone else's: asked though the book was told; cancelled, the
    // folder and its file stay and nothing is saved.
    const QString otherFolder = scratch("books/Other");
    QDir().mkpath(otherFolder);
    QFile mine(otherFolder + "/mine.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's");
    mine.close();
    EXPECT_TRUE(saveAnswering(true, scratch("books/Other.kvd"), {false, false}, &saved));
    EXPECT_FALSE(saved);
    EXPECT_FALSE(QFileInfo::exists(scratch("books/Other.kvd")));
    EXPECT_EQ(QDir(otherFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
    EXPECT_EQ(contents(otherFolder + "/mine.txt"), "the user's");
    EXPECT_EQ(album()->getAlbumFilePath(), book);

    // A file where the folder would go: no question, the save refuses and names it.
    const QString plain = scratch("books/Plain");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file of the user's");
    file.close();
    messages.clear();
    EXPECT_FALSE(saveAnswering(true, scratch("books/Plain.kvd"), {false, false}, &saved));
    EXPECT_FALSE(saved);
    EXPECT_EQ(contents(plain), "a file of the user's");
    EXPECT_FALSE(QFileInfo::exists(scratch("books/Plain.kvd")));
    EXPECT_TRUE(messages.contains(localizedString("STR_ERROR_PROJECT_SAVE_FOLDER_TAKEN").replace("%@", plain)))
        << messages.join(" | ").toStdString();
    EXPECT_EQ(album()->getAlbumFilePath(), book);
}

} // namespace
