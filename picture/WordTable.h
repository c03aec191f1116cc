#pragma once
// A table of one entry per colour word that forgets only what it wrote, for the encoder's
// tables that serve picture after picture.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "Convert.h"

namespace bq {

// One entry per colour word, each kUnwritten until written, and the list of the words
// written, in order of their first write. Forget sets back exactly those entries: the
// table is made once and a small picture pays for the words it met, not for the 65,536
// entries of a fresh table. A written entry never holds kUnwritten again, so that each
// word is listed once and the list never holds more than 65,536 words.
template <typename Value, Value kUnwritten>
class WordTable {
 public:
  static constexpr std::size_t kWords = 65536;

  // Made when first needed, not on construction: a table never used costs nothing.
  bool Made() const { return written_ != nullptr; }
  // Every entry kUnwritten, no word listed.
  void Make() {
    values_.assign(kWords, kUnwritten);
    // Its pages are touched only as words are listed.
    written_ = std::make_unique_for_overwrite<Color16[]>(kWords);
    count_ = 0;
  }
  // The entries written back to kUnwritten, the list emptied; a table not made has none.
  void Forget() {
    for (const Color16 word : Written()) values_[word] = kUnwritten;
    count_ = 0;
  }

  // These after Make.
  Value operator[](Color16 word) const { return values_[word]; }
  // `value` is not kUnwritten.
  void Set(Color16 word, Value value) {
    if (values_[word] == kUnwritten) List(word);
    values_[word] = value;
  }

  // Counts words into the entries, in a loop that also stores through byte pointers:
  // such a store could change any member as far as the compiler knows, which would then
  // read the table's members again for every word. A Counting holds them in locals and
  // hands the list's length back when it ends. No other use of the table meanwhile.
  class Counting {
   public:
    explicit Counting(WordTable& table)
        : table_(table), values_(table.values_.data()), written_(table.written_.get()), count_(table.count_) {}
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
    ~Counting() { table_.count_ = count_; }
    // Adds one to the word's entry, which may not come round to kUnwritten.
    void Increment(Color16 word) {
      if (values_[word]++ == kUnwritten) written_[count_++] = word;
    }

   private:
    WordTable& table_;
    Value* const values_;
    Color16* const written_;
    std::size_t count_;
  };

  // The words written since the last Forget, in order of their first write.
  std::span<const Color16> Written() const { return {written_.get(), count_}; }
  // All entries, one per colour word in order of the words.
  std::span<const Value> Entries() const { return values_; }

 private:
  void List(Color16 word) { written_[count_++] = word; }

  std::vector<Value> values_;
  std::unique_ptr<Color16[]> written_;
  std::size_t count_ = 0;
};

}  // namespace bq
