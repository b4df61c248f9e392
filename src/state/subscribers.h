// A list of callbacks that a core model tells of its changes, so that more than one front-end
// part can listen to the same model (the windows and the command line's echo and stream).
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace sumbra {

template <typename... Args>
class Subscribers {
 public:
  using Callback = std::function<void(Args...)>;

  // Keeps a callback subscribed for as long as it lives; it must not outlive the model.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscribers* list, std::size_t id) : list_(list), id_(id) {}
    ~Subscription() { Reset(); }
    Subscription(Subscription&& other) noexcept
        : list_(std::exchange(other.list_, nullptr)), id_(other.id_) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        Reset();
        list_ = std::exchange(other.list_, nullptr);
        id_ = other.id_;
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void Reset() {
      if (list_) list_->Remove(id_);
      list_ = nullptr;
    }

   private:
    Subscribers* list_ = nullptr;
    std::size_t id_ = 0;
  };

  Subscribers() = default;
  Subscribers(const Subscribers&) = delete;
  Subscribers& operator=(const Subscribers&) = delete;

  [[nodiscard]] Subscription Subscribe(Callback callback) {
    entries_.push_back({++last_id_, std::move(callback)});
    return Subscription(this, last_id_);
  }

  // Tells every subscriber in the order they subscribed. A callback may subscribe or
  // unsubscribe meanwhile: it runs from a copy, an entry removed during the round is only
  // emptied, and the round skips nobody.
  void Notify(Args... args) {
    ++notifying_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].callback) continue;
      const Callback callback = entries_[i].callback;
      callback(args...);
    }
    if (--notifying_ == 0) {
      std::erase_if(entries_, [](const Entry& entry) { return !entry.callback; });
    }
  }

 private:
  struct Entry {
    std::size_t id;
    Callback callback;
  };

  void Remove(std::size_t id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id != id) continue;
      if (notifying_ > 0) {
        it->callback = nullptr;
      } else {
        entries_.erase(it);
      }
      return;
    }
  }

  std::vector<Entry> entries_;
  std::size_t last_id_ = 0;
  int notifying_ = 0;
};

}  // namespace sumbra
