#pragma once
// Small generation-checked ids. A slot's generation grows when what it held is
// destroyed, so an old id reads as gone instead of reaching whatever took the slot.
#include <cstdint>
#include <functional>

namespace tumble {

struct Object_Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names anything
    bool is_null() const { return generation == 0; }
    friend bool operator==(Object_Id, Object_Id) = default;
};

struct Component_Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool is_null() const { return generation == 0; }
    friend bool operator==(Component_Id, Component_Id) = default;
};

}  // namespace tumble

template <>
struct std::hash<tumble::Object_Id> {
    std::size_t operator()(tumble::Object_Id id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.generation} << 32) ^ id.index);
    }
};
template <>
struct std::hash<tumble::Component_Id> {
    std::size_t operator()(tumble::Component_Id id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.generation} << 32) ^ id.index);
    }
};
