#pragma once
// The reverse walk that every storage and view shares.

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace entt::internal {

// Visits the positions of a packed array from the last to the first; `Get`
// turns a position into the value. It keeps no pointer into the array, so it
// stays usable while the array grows.
template <typename Get>
class rev_iterator {
public:
    using difference_type = std::ptrdiff_t;
    using reference = decltype(std::declval<const Get&>()(std::size_t{}));
    using value_type = std::remove_cvref_t<reference>;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;

    rev_iterator() = default;
    rev_iterator(Get get, std::size_t offset) : get_(get), offset_(offset) {}

    reference operator*() const { return get_(offset_ - 1u); }
    rev_iterator& operator++()
    {
        --offset_;
        return *this;
    }
    rev_iterator operator++(int)
    {
        rev_iterator copy = *this;
        --offset_;
        return copy;
    }
    bool operator==(const rev_iterator& other) const noexcept { return offset_ == other.offset_; }

private:
    Get get_{};
    std::size_t offset_ = 0;
};

template <typename It>
class iterable {
public:
    iterable(It first, It last) : first_(first), last_(last) {}
    It begin() const { return first_; }
    It end() const { return last_; }

private:
    It first_;
    It last_;
};

} // namespace entt::internal
