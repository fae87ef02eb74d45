// MACD with the classic fixed periods 12 and 26 and a chosen signal period.
#include "tarvel/indicator.hpp"

namespace tarvel {

Made make_MacdIndicator(std::size_t fast, std::size_t slow, std::size_t signal);

Made make_MacdFix(std::size_t signal) { return make_MacdIndicator(12, 26, signal); }

}  // namespace tarvel
