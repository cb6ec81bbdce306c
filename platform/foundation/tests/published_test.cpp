/*
 * Checks that publish() assigns a field and calls the owner's changed() only when the new value
 * differs from the old one. Small owners derive from Published with themselves as the template
 * argument, and their changed() records each notification for the test to compare.
 */
#include "platform/foundation/published.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

// An owner as the application writes one, counting what observers would see.
struct Counter : Published<Counter> {
    int changes = 0;
    std::optional<std::string> name;
    std::vector<int> list;
    bool flag = false;

    void changed() { ++changes; }

    // T is deduced from both arguments, so they must agree exactly; that is why the cases below
    // spell out std::optional<std::string>("de") instead of passing "de".
    template <class T>
    void set(T& field, T value) {
        publish(field, std::move(value));
    }
};

TEST(Published, TellsTheOwnerOnlyWhenAValueDiffers) {
    struct Case {
        const char* what;
        std::function<void(Counter&)> step;
        int changes;  // after the step, counted from the start
    };
    // One counter runs through all the cases, so their order matters: "the same again" expects 1
    // because the step before it already set the flag.
    Counter counter;
    const std::vector<Case> cases = {
        {"an equal value", [](Counter& c) { c.set(c.flag, false); }, 0},
        {"a new value", [](Counter& c) { c.set(c.flag, true); }, 1},
        {"the same again", [](Counter& c) { c.set(c.flag, true); }, 1},
        {"none to some", [](Counter& c) { c.set(c.name, std::optional<std::string>("de")); }, 2},
        {"some to the same", [](Counter& c) { c.set(c.name, std::optional<std::string>("de")); },
         2},
        {"some to none", [](Counter& c) { c.set(c.name, std::optional<std::string>()); }, 3},
        {"an equal empty list", [](Counter& c) { c.set(c.list, std::vector<int>{}); }, 3},
        {"a list that differs",
         [](Counter& c) {
             c.set(c.list, std::vector<int>{1, 2});
         },
         4},
        {"a list in another order",
         [](Counter& c) {
             // Same elements, different order: {1, 2} to {2, 1} is a change, so the count goes
             // from 4 to 5.
             c.set(c.list, std::vector<int>{2, 1});
         },
         5},
    };
    for (const auto& c : cases) {
        c.step(counter);
        EXPECT_EQ(counter.changes, c.changes) << c.what;
    }
    EXPECT_EQ(counter.flag, true);
    EXPECT_EQ(counter.name, std::nullopt);
    EXPECT_EQ(counter.list, (std::vector<int>{2, 1}));
}

// The owner sees the new value when it is told, so an observer that reads it at once is current.
TEST(Published, AssignsBeforeTellingTheOwner) {
    struct Reader : Published<Reader> {
        std::string field;
        std::vector<std::string> seen;
        void changed() { seen.push_back(field); }
        void set(std::string value) { publish(field, std::move(value)); }
    };
    Reader reader;
    reader.set("a");
    reader.set("a");
    reader.set("b");
    // Were changed() called before the assignment, this would hold "" and "a". The repeated "a"
    // adds no entry.
    EXPECT_EQ(reader.seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tolvane
