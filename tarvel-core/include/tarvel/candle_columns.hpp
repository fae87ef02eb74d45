// Storage for a host that hands the candles of blocks of bars to block updates as columns: it transposes
// candle records into columns, or takes columns the host already has, and marks every candle's validity
// once per block for all the indicators of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarvel/records.hpp"

namespace tarvel {

class CandleBlockColumns {
 public:
  // Room for blocks of up to `block` bars; a longer block grows it once.
  // Room for blocks of up to `block` bars (the columns only when `records`: a host that has columns of its
  // own needs only the validity); a longer block grows it once.
  explicit CandleBlockColumns(std::size_t block = 0, bool records = true) {
    valid_.resize(block);
    if (records) grow(block);
  }

  // The candles, copied into the columns, with their validity.
  CandleColumns transpose(std::span<const Candle> c) {
    grow(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      time_[i] = c[i].time;
      open_[i] = c[i].open;
      high_[i] = c[i].high;
      low_[i] = c[i].low;
      close_[i] = c[i].close;
      volume_[i] = c[i].volume;
    }
    return mark({time_.data(), open_.data(), high_.data(), low_.data(), close_.data(), volume_.data()}, c.size());
  }

  // The caller's columns of `size` bars (their valid and all_valid are ignored), with their validity.
  CandleColumns mark(CandleColumns given, std::size_t size) {
    if (size > valid_.size()) valid_.resize(size);
    given.valid = valid_.data();
    given.all_valid = mark_valid_candles(given, size, valid_.data());
    return given;
  }

 private:
  void grow(std::size_t size) {
    if (size <= time_.size()) return;
    for (std::vector<double>* v : {&open_, &high_, &low_, &close_, &volume_}) v->resize(size);
    time_.resize(size);
  }

  std::vector<std::int64_t> time_;
  std::vector<double> open_, high_, low_, close_, volume_;
  std::vector<std::uint8_t> valid_;
};

}  // namespace tarvel
