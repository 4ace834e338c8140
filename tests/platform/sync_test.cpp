/*
 * Tests two thread primitives: an Event that stores at most one set until a wait takes it, and a
 * Progress counter that lets threads wait for a value.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace rizid {
namespace {

TEST(Event, KeepsOneEarlySetAndEachWaitConsumesIt) {
  Event event;
  event.set();
  event.set();
  event.wait();

  std::atomic<bool> set_again = false;
  std::thread waiter([&] {
    event.wait();
    EXPECT_TRUE(set_again);
  });
  // Gives the waiter time to reach its wait; had the second early set been stored, it would run on
  // and find set_again false.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  set_again = true;
  event.set();
  waiter.join();
}

TEST(Progress, GivesManyWaitersTheirTurnsInOrder) {
  constexpr int kThreads = 8;
  constexpr int kTurns = 400;
  Progress turn;
  std::vector<int> order;  // guarded by the turn alone
  std::vector<std::thread> threads;
  for (int first = 0; first < kThreads; ++first) {
    threads.emplace_back([&, first] {
      for (int mine = first; mine < kTurns; mine += kThreads) {
        turn.wait_until(mine);
        order.push_back(mine);
        // Comes after push_back, as it hands the vector to the next thread.
        turn.publish(mine + 1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kTurns; ++i) ASSERT_EQ(order.at(i), i);
}

}  // namespace
}  // namespace rizid
