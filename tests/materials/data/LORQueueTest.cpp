/*
 * Checks the order in which LORQueue hands out its items and what moves between its normal and its
 * priority list. The table test runs each script on a new queue, drains the queue and compares the
 * order. The other tests cover a null item, the number duplicateResult gives for an identifier,
 * and what clearing leaves behind.
 */
#include "materials/data/LORQueue.h"
#include "materials/data/LORQueueData.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace lumora {
namespace {

struct Named : LORQueueData {
    explicit Named(QString id) : id(std::move(id)) {}
    QString dataID() const override { return id; }
    QString id;
};

// One step of a script: enqueue an item (normal or priority), clear, or demote.
struct Step {
    enum Kind { Normal, Priority, Clear, Demote, DropNormal } kind;
    const char* id = "";
};

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
    QStringList dequeued; // everything that comes out afterwards, in order
};

// Relies on dequeue returning null once both lists are empty, which ends the loop, so the queue is
// used up afterwards.
QStringList drain(LORQueue& queue)
{
    QStringList out;
    while (LORQueue::Item item = queue.dequeue())
        out.append(item->dataID());
    return out;
}

TEST(LORQueueTest, CaseTable)
{
    // In "promotion" A and B wait as normal items and A is queued again as priority: A leaves the
    // normal list, so A, B comes out and not A, B, A. The other way round nothing is removed, and
    // A comes out twice.
    const std::vector<QueueCase> cases = {
        {"empty", {}, {}},
        {"fifo", {{Step::Normal, "A"}, {Step::Normal, "B"}}, {"A", "B"}},
        {"priority first", {{Step::Normal, "A"}, {Step::Priority, "B"}}, {"B", "A"}},
        {"promotion", {{Step::Normal, "A"}, {Step::Normal, "B"}, {Step::Priority, "A"}}, {"A", "B"}},
        {"double normal", {{Step::Normal, "A"}, {Step::Normal, "A"}}, {"A", "A"}},
        {"double priority", {{Step::Priority, "A"}, {Step::Priority, "A"}}, {"A", "A"}},
        {"priority then normal waits in both", {{Step::Priority, "A"}, {Step::Normal, "A"}}, {"A", "A"}},
        {"demote then promote waits once", {{Step::Priority, "A"}, {Step::Demote}, {Step::Priority, "A"}}, {"A"}},
        {"clear keeps former priority items at the head",
         {{Step::Normal, "N"}, {Step::Priority, "P1"}, {Step::Priority, "P2"}, {Step::Clear}, {Step::Normal, "M"}},
         {"P1", "P2", "M"}},
        {"dropping the normal list keeps priority items",
         {{Step::Normal, "N"}, {Step::Priority, "P"}, {Step::DropNormal}}, {"P"}},
        {"absent identifiers are never queued", {{Step::Normal, ""}, {Step::Priority, ""}}, {}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        LORQueue queue;
        // The producers re-enqueue the items they queued before: one object per identifier.
        std::map<QString, std::shared_ptr<Named>> items;
        for (const Step& step : c.steps) {
            const QString id = QString::fromLatin1(step.id);
            // operator[] inserts a null pointer for a new identifier, so the item is made on first
            // use and shared by later steps with the same identifier.
            std::shared_ptr<Named>& item = items[id];
            if (!item)
                item = std::make_shared<Named>(id);
            switch (step.kind) {
            case Step::Normal: queue.enqueue(item, false); break;
            case Step::Priority: queue.enqueue(item, true); break;
            case Step::Clear: queue.clear(); break;
            case Step::Demote: queue.clear(true); break;
            case Step::DropNormal: queue.clear(false); break;
            }
        }
        // Has to be asked before drain, which empties the queue.
        EXPECT_EQ(queue.isEmpty(), c.dequeued.isEmpty());
        EXPECT_EQ(drain(queue), c.dequeued);
        EXPECT_TRUE(queue.isEmpty());
        EXPECT_EQ(queue.dequeue(), nullptr);
    }
}

TEST(LORQueueTest, NullItemIsIgnored)
{
    LORQueue queue;
    queue.enqueue(nullptr, true);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(LORQueueTest, DuplicateResultNamesBothLists)
{
    LORQueue queue;
    auto a = std::make_shared<Named>(QStringLiteral("A"));
    // The result adds 1 for the normal list and 2 for the priority list: 0 means the identifier
    // waits in neither, 3 that it waits in both.
    EXPECT_EQ(queue.duplicateResult(QStringLiteral("A")), 0);
    queue.enqueue(a, false);
    EXPECT_EQ(queue.duplicateResult(QStringLiteral("A")), 1);
    queue.clear(true); // nothing to demote
    queue.enqueue(a, true);
    EXPECT_EQ(queue.duplicateResult(QStringLiteral("A")), 2); // moved, not copied
    queue.enqueue(a, false);
    EXPECT_EQ(queue.duplicateResult(QStringLiteral("A")), 3);
}

TEST(LORQueueTest, ClearIsEmptyOnlyWithoutPriorityItems)
{
    LORQueue queue;
    queue.enqueue(std::make_shared<Named>(QStringLiteral("N")), false);
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
    queue.enqueue(std::make_shared<Named>(QStringLiteral("P")), true);
    // The same call that dropped N, a normal item, keeps P because it was queued as priority.
    queue.clear();
    EXPECT_FALSE(queue.isEmpty());
}

} // namespace
} // namespace lumora
