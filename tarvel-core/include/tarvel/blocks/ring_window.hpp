// A fixed-capacity circular buffer: the storage is allocated once at construction and never grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace tarvel {

template <class T>
class Ring {
 public:
  // capacity >= 1 values.
  explicit Ring(std::size_t capacity) : data_(std::make_unique<T[]>(capacity)), capacity_(capacity) {}

  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  bool full() const noexcept { return size_ == capacity_; }

  // Appends x. When full, x overwrites the oldest value, which is returned.
  std::optional<T> push(const T& x) noexcept {
    if (size_ < capacity_) {
      data_[wrap(head_ + size_)] = x;
      ++size_;
      return std::nullopt;
    }
    std::optional<T> evicted(std::move(data_[head_]));
    data_[head_] = x;
    head_ = wrap(head_ + 1);
    return evicted;
  }

  // i = 0 is the oldest value, size() - 1 the newest.
  const T& operator[](std::size_t i) const noexcept { return data_[wrap(head_ + i)]; }
  const T& oldest() const noexcept { return data_[head_]; }
  const T& newest() const noexcept { return (*this)[size_ - 1]; }
  // k = 0 is the newest value, k = 1 the one before it.
  const T& ago(std::size_t k) const noexcept { return (*this)[size_ - 1 - k]; }

  // Storage index the next push writes to; 0 again each time the writes wrap around.
  std::size_t write_position() const noexcept { return wrap(head_ + size_); }

  // The values as two contiguous runs, oldest first: first run, then second run (possibly empty).
  std::pair<std::span<const T>, std::span<const T>> runs() const noexcept {
    const std::size_t first = std::min(size_, capacity_ - head_);
    return {{data_.get() + head_, first}, {data_.get(), size_ - first}};
  }

  // For block loops that keep the position in a register while the ring is full: the storage, the
  // storage index of the oldest value (the next one a push overwrites), and setting it after the loop.
  T* storage() noexcept { return data_.get(); }
  std::size_t oldest_index() const noexcept { return head_; }
  void set_oldest_index(std::size_t i) noexcept { head_ = i; }

  // Calls f(value) for every value, oldest first.
  template <class F>
  void for_each(F&& f) const {
    auto [a, b] = runs();
    for (const T& v : a) f(v);
    for (const T& v : b) f(v);
  }

 private:
  std::size_t wrap(std::size_t i) const noexcept { return i >= capacity_ ? i - capacity_ : i; }

  std::unique_ptr<T[]> data_;
  std::size_t capacity_;
  std::size_t head_ = 0;  // storage index of the oldest value
  std::size_t size_ = 0;
};

// The window of f64 most indicators keep.
using RingWindow = Ring<double>;

}  // namespace tarvel
