// A list that holds its first N items in place and goes to the heap only
// past them, for the short lists made for every line (an expression's
// terms, an instruction's operands), which then cost no allocation.
#pragma once
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace dosbuild {

template <class T, size_t N>
class SmallList {
public:
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T &operator[](size_t i) const { return data()[i]; }
    T &operator[](size_t i) { return data()[i]; }
    const T &back() const { return data()[count_ - 1]; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + count_; }

    void clear() {
        count_ = 0;
        heap_.clear();
    }

    void push_back(T item) { add() = std::move(item); }

    // A new last item, as made by T{}, for the caller to fill in. An item
    // in place that was never handed out is still as made, and is not made
    // again.
    T &add() {
        if (count_ < N) {
            if (count_ < handed_out_)
                in_place_[count_] = T{};
            else
                handed_out_ = count_ + 1;
            return in_place_[count_++];
        }
        // Past N every item moves to the heap, so that the items stay in one run.
        if (count_ == N)
            heap_.assign(std::make_move_iterator(in_place_),
                         std::make_move_iterator(in_place_ + N));
        heap_.emplace_back();
        ++count_;
        return heap_.back();
    }

private:
    const T *data() const { return count_ <= N ? in_place_ : heap_.data(); }
    T *data() { return count_ <= N ? in_place_ : heap_.data(); }

    T in_place_[N] = {};
    std::vector<T> heap_;  // every item, once there are more than N
    size_t count_ = 0;
    size_t handed_out_ = 0;  // the items in place that may hold an earlier value
};

}  // namespace dosbuild
