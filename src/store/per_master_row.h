#pragma once
// A value derived from the current rows of master views (the month's regime
// and reduction, the declared service's exemption row) for the calculated
// fields of a detail. A grid computes those fields for every row it shows;
// through this the inputs are read once per master row, and again only when
// a master moves, is edited or has its rows read again.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "store/cursor.h"

namespace zim {

template <class T>
class PerMasterRow {
public:
    explicit PerMasterRow(std::function<T()> compute) : compute_(std::move(compute)) {}

    const T& get(std::initializer_list<const Cursor*> masters) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> key;
        key.reserve(masters.size());
        for (const Cursor* m : masters) key.emplace_back(m->currentRowid(), m->generation());
        if (!value_ || key != key_) {
            value_ = compute_();
            key_ = std::move(key);
        }
        return *value_;
    }
    void invalidate() { value_.reset(); }

private:
    std::function<T()> compute_;
    std::optional<T> value_;
    std::vector<std::pair<std::int64_t, std::uint64_t>> key_;
};

}  // namespace zim
