/*
 * Checks the order, replacement and bound of an outbox that holds one newest state and a limited
 * queue of events, by filling it and then draining it.
 */
#include "backends/mqtt/LiveOutbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mqtt::LiveOutbox;

// Everything the outbox hands out, in order: "S:json" for a state, "E:json" for an event.
std::vector<std::string> drain(LiveOutbox& box) {
    std::vector<std::string> out;
    while (auto m = box.take()) out.push_back((m->kind == LiveOutbox::Kind::State ? "S:" : "E:") + m->json);
    return out;
}

TEST(LiveOutbox, KeepsOnlyTheNewestStateAndSendsItBeforeTheEvents) {
    LiveOutbox box(10);
    box.putState("s1");
    box.putEvent("e1");
    box.putState("s2");
    box.putEvent("e2");
    // Four puts leave three messages, since s2 takes the place of s1.
    EXPECT_EQ(box.size(), 3u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"S:s2", "E:e1", "E:e2"}));
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(box.takeDropped(), 0u);
}

TEST(LiveOutbox, DropsTheOldestEventsBeyondItsBoundAndCountsThem) {
    LiveOutbox box(3);
    for (int i = 1; i <= 5; ++i) box.putEvent("e" + std::to_string(i));
    // Five events against a bound of three lose e1 and e2. Reading the count also clears it, so
    // the second read gives 0.
    EXPECT_EQ(box.takeDropped(), 2u);
    EXPECT_EQ(box.takeDropped(), 0u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"E:e3", "E:e4", "E:e5"}));

    // A bound of zero drops each event at once, but the state is not held to the bound.
    LiveOutbox none(0);
    none.putEvent("e");
    none.putState("s");
    EXPECT_EQ(none.takeDropped(), 1u);
    EXPECT_EQ(drain(none), (std::vector<std::string>{"S:s"}));
}

}  // namespace
