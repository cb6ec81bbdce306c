#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace tolvane {

// The one place an enumeration meets the words it is stored, logged or exchanged as. Each value
// has exactly one text; reading a text that is not in the table gives none, so an unknown or
// damaged stored word is refused instead of silently becoming some default. Texts are string
// literals, so `textOr` can hand out a terminated `const char*`.
template <typename Enum, std::size_t N>
class EnumTable {
  public:
    using Entry = std::pair<Enum, std::string_view>;

    constexpr explicit EnumTable(std::array<Entry, N> entries) : entries_(entries) {}

    // The text of `value`; empty only for a value the table leaves out.
    constexpr std::string_view text(Enum value) const {
        for (const Entry& entry : entries_)
            if (entry.first == value) return entry.second;
        return {};
    }

    // The text of `value`, else `fallback` (for a value that only a cast can make).
    constexpr const char* textOr(Enum value, const char* fallback) const {
        for (const Entry& entry : entries_)
            if (entry.first == value) return entry.second.data();
        return fallback;
    }

    constexpr std::optional<Enum> value(std::string_view text) const {
        for (const Entry& entry : entries_)
            if (entry.second == text) return entry.first;
        return std::nullopt;
    }

    constexpr const std::array<Entry, N>& entries() const { return entries_; }

  private:
    std::array<Entry, N> entries_;
};

// makeEnumTable<Colour>({{Colour::red, "red"}, {Colour::blue, "blue"}}): the count follows the
// list, so a value added to the list cannot be left out of the table's size.
template <typename Enum, std::size_t N>
constexpr EnumTable<Enum, N> makeEnumTable(const std::pair<Enum, std::string_view> (&entries)[N]) {
    std::array<std::pair<Enum, std::string_view>, N> copied{};
    for (std::size_t i = 0; i < N; ++i) copied[i] = entries[i];
    return EnumTable<Enum, N>(copied);
}

}  // namespace tolvane
