// The bounded channel alone and under contention: values come out in the
// order they went in; the receiver sees the end only after every sender is
// gone and the queue is drained; a full channel holds a sender back until
// the receiver takes a value; the receiver's end wakes every waiting sender
// with a failure and destroys what was queued; and with many senders
// through a small channel, every value arrives once and each sender's
// values in its own order. Also run under ThreadSanitizer.
#include "platform/bounded_channel.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

// Waits up to five seconds for `condition`; whether it came.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(BoundedChannel, FirstInFirstOutThenClosedWhenEverySenderIsGone) {
  auto [sender, receiver] = make_bounded_channel<std::string>(8);
  {
    ChannelSender<std::string> copy = sender;
    EXPECT_TRUE(sender.send("a"));
    EXPECT_TRUE(copy.send("b"));
    EXPECT_TRUE(sender.send("c"));
  }
  sender.release();
  std::vector<std::string> received;
  while (std::optional<std::string> value = receiver.receive()) received.push_back(*value);
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(receiver.receive().has_value()) << "a closed channel should stay closed";
}

TEST(BoundedChannel, ReceiveAllTakesEveryQueuedValueInOrder) {
  auto [sender, receiver] = make_bounded_channel<int>(8);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender.send(i));
  std::deque<int> batch{-1};
  ASSERT_TRUE(receiver.receive_all(batch));
  EXPECT_EQ(batch, (std::deque<int>{-1, 0, 1, 2, 3, 4})) << "values should follow what the batch held";
  batch.clear();
  ASSERT_TRUE(sender.send(5));
  sender.release();
  ASSERT_TRUE(receiver.receive_all(batch));
  EXPECT_EQ(batch, (std::deque<int>{5}));
  batch.clear();
  EXPECT_FALSE(receiver.receive_all(batch)) << "a closed, drained channel should give no batch";
  EXPECT_TRUE(batch.empty());
}

TEST(BoundedChannel, FullChannelMakesTheSenderWait) {
  auto [sender, receiver] = make_bounded_channel<int>(2);
  ASSERT_TRUE(sender.send(1));
  ASSERT_TRUE(sender.send(2));
  std::atomic<bool> sent{false};
  std::thread blocked([&sender = sender, &sent] {
    EXPECT_TRUE(sender.send(3));
    sent = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sent.load()) << "a send into a full channel of 2 returned before anything was received";
  EXPECT_EQ(receiver.receive(), std::optional<int>(1));
  EXPECT_TRUE(eventually([&] { return sent.load(); })) << "the send did not resume after a receive";
  blocked.join();
  EXPECT_EQ(receiver.receive(), std::optional<int>(2));
  EXPECT_EQ(receiver.receive(), std::optional<int>(3));
}

TEST(BoundedChannel, ReceiverEndWakesEveryWaitingSenderWithAFailure) {
  auto [sender, receiver] = make_bounded_channel<std::shared_ptr<int>>(1);
  auto queued = std::make_shared<int>(0);
  std::weak_ptr<int> queued_watch = queued;
  ASSERT_TRUE(sender.send(std::move(queued)));
  constexpr int kWaiting = 4;
  std::atomic<int> failed{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < kWaiting; ++i) {
    senders.emplace_back([copy = sender, &failed, i]() mutable {
      if (!copy.send(std::make_shared<int>(i))) ++failed;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(failed.load(), 0) << "senders into a full channel failed before the receiver went";
  receiver.release();
  for (std::thread& thread : senders) thread.join();
  EXPECT_EQ(failed.load(), kWaiting) << "every waiting sender should fail once the receiver is gone";
  EXPECT_TRUE(queued_watch.expired()) << "the value still queued should be destroyed with the receiver";
  EXPECT_FALSE(sender.send(std::make_shared<int>(9))) << "a send after the receiver went should fail at once";
}

// Every value arrives once, each sender's in its own order, whether the
// receiver takes one value at a time or whole batches.
TEST(BoundedChannel, ManySendersThroughASmallChannel) {
  constexpr int kSenders = 8;
  constexpr int kEach = 4000;
  for (const bool batches : {false, true}) {
    auto [sender, receiver] = make_bounded_channel<std::pair<int, int>>(16);
    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s) {
      threads.emplace_back([copy = sender, s]() mutable {
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(copy.send({s, i}));
      });
    }
    sender.release();
    std::vector<int> next(kSenders, 0);
    std::size_t total = 0;
    std::deque<std::pair<int, int>> batch;
    auto take = [&](const std::pair<int, int>& value) {
      const auto [s, i] = value;
      ASSERT_TRUE(s >= 0 && s < kSenders);
      ASSERT_EQ(i, next[s]) << "sender " << s << "'s values came out of order (batches: " << batches << ")";
      ++next[s];
      ++total;
    };
    if (batches) {
      while (receiver.receive_all(batch)) {
        EXPECT_LE(batch.size(), 16u) << "a batch holds more than the channel can";
        for (const auto& value : batch) take(value);
        batch.clear();
      }
    } else {
      while (std::optional<std::pair<int, int>> value = receiver.receive()) take(*value);
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(total, static_cast<std::size_t>(kSenders) * kEach) << "batches: " << batches;
  }
}

}  // namespace
}  // namespace zk::platform
