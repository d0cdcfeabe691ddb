// A bounded first-in first-out channel with many senders and one receiver.
//
// The channel holds at most `capacity` values. A send into a full channel
// waits until the receiver takes one, so a slow receiver holds the senders
// back instead of letting the queue, and memory, grow without limit. The
// channel closes for the receiver when every sender is gone (what is queued
// is still received first), and for the senders when the receiver is gone:
// every waiting sender wakes with a failure, later sends fail at once, and
// the values still queued are destroyed. Senders are copied, one copy per
// thread; each copy is used by one thread at a time. All state is guarded
// by one mutex; waiting uses two condition variables.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zk::platform {

namespace channel_detail {

template <typename T>
struct Shared {
  explicit Shared(std::size_t capacity) : capacity(capacity < 1 ? 1 : capacity) {}

  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable not_full;   // senders wait here
  std::condition_variable not_empty;  // the receiver waits here
  // Everything below is guarded by `mutex`.
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  // Who is waiting: a value or a free place only wakes a waiting thread, so
  // a channel that is neither empty nor full costs no wake-ups.
  std::size_t waiting_senders = 0;
  bool receiver_waiting = false;
};

}  // namespace channel_detail

template <typename T>
class ChannelReceiver;

// The sending end. Copies are further senders of the same channel.
template <typename T>
class ChannelSender {
 public:
  ChannelSender(const ChannelSender& other) : shared_(other.shared_) { attach(); }
  ChannelSender& operator=(const ChannelSender& other) {
    if (this != &other) {
      detach();
      shared_ = other.shared_;
      attach();
    }
    return *this;
  }
  ChannelSender(ChannelSender&& other) noexcept : shared_(std::move(other.shared_)) {}
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      detach();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~ChannelSender() { detach(); }

  // Queues `value`, waiting while the channel is full. False when the
  // receiver is gone (before or while waiting); `value` is then destroyed.
  bool send(T value) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->receiver_alive && shared_->queue.size() >= shared_->capacity) {
      ++shared_->waiting_senders;
      shared_->not_full.wait(lock, [this] { return !shared_->receiver_alive || shared_->queue.size() < shared_->capacity; });
      --shared_->waiting_senders;
    }
    if (!shared_->receiver_alive) return false;
    shared_->queue.push_back(std::move(value));
    const bool wake = shared_->receiver_waiting;
    lock.unlock();
    if (wake) shared_->not_empty.notify_one();
    return true;
  }

  // Gives up this sender now (as its destruction would).
  void release() { detach(); }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_bounded_channel(std::size_t capacity);

  explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) { attach(); }

  void attach() {
    if (!shared_) return;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    ++shared_->senders;
  }
  void detach() {
    if (!shared_) return;
    bool last;
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      last = --shared_->senders == 0;
    }
    if (last) shared_->not_empty.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// The receiving end; not copyable.
template <typename T>
class ChannelReceiver {
 public:
  ChannelReceiver(ChannelReceiver&& other) noexcept : shared_(std::move(other.shared_)) {}
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      detach();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() { detach(); }

  // The oldest queued value, waiting while the channel is empty and some
  // sender remains; nothing once every sender is gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->queue.empty() && shared_->senders != 0) {
      shared_->receiver_waiting = true;
      shared_->not_empty.wait(lock, [this] { return !shared_->queue.empty() || shared_->senders == 0; });
      shared_->receiver_waiting = false;
    }
    if (shared_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(shared_->queue.front()));
    shared_->queue.pop_front();
    const bool wake = shared_->waiting_senders != 0;
    lock.unlock();
    if (wake) shared_->not_full.notify_one();
    return value;
  }

  // Moves every queued value, oldest first, to the end of `into`, waiting
  // as `receive` does; false (nothing moved) once every sender is gone and
  // the queue is empty. One lock for many values: the receiver of a busy
  // channel takes the lock once per batch, not once per value.
  bool receive_all(std::deque<T>& into) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->queue.empty() && shared_->senders != 0) {
      shared_->receiver_waiting = true;
      shared_->not_empty.wait(lock, [this] { return !shared_->queue.empty() || shared_->senders == 0; });
      shared_->receiver_waiting = false;
    }
    if (shared_->queue.empty()) return false;
    if (into.empty()) {
      into.swap(shared_->queue);
    } else {
      for (T& value : shared_->queue) into.push_back(std::move(value));
      shared_->queue.clear();
    }
    const bool wake = shared_->waiting_senders != 0;
    lock.unlock();
    if (wake) shared_->not_full.notify_all();
    return true;
  }

  // Gives up the receiver now: waiting and later sends fail, and what is
  // queued is destroyed.
  void release() { detach(); }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_bounded_channel(std::size_t capacity);

  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}

  void detach() {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->receiver_alive = false;
      dropped.swap(shared_->queue);
    }
    shared_->not_full.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A channel of at most `capacity` queued values (at least 1): one sender,
// to be copied for more, and the receiver.
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(std::size_t capacity) {
  auto shared = std::make_shared<channel_detail::Shared<T>>(capacity);
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace zk::platform
