// Storage for a host that hands the candles of blocks of bars to block updates as columns: it transposes
// candle records into columns and marks every candle's validity once per block for all the indicators of
// the block. (A host that has columns of its own and a single reader hands them over unmarked.)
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
  explicit CandleBlockColumns(std::size_t block = 0) { grow(block); }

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
    CandleColumns columns{time_.data(), open_.data(), high_.data(), low_.data(), close_.data(), volume_.data()};
    columns.valid = valid_.data();
    columns.all_valid = mark_valid_candles(columns, c.size(), valid_.data());
    return columns;
  }

 private:
  void grow(std::size_t size) {
    if (size <= time_.size()) return;
    for (std::vector<double>* v : {&open_, &high_, &low_, &close_, &volume_}) v->resize(size);
    time_.resize(size);
    valid_.resize(size);
  }

  std::vector<std::int64_t> time_;
  std::vector<double> open_, high_, low_, close_, volume_;
  std::vector<std::uint8_t> valid_;
};

}  // namespace tarvel
