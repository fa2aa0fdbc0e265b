#pragma once
// The fifteen buff classes as data: description number, value fields with their
// defaults and the range an author may set. The catalogue check and the template
// builders read the same table, so a row can only name fields the class has.
#include <span>
#include <string_view>

namespace qm {

struct BuffFieldSpec {
    std::string_view name;
    bool isInt;
    double defaultValue;
    double min;
    double max;
};

struct BuffClassSpec {
    std::string_view className;
    int id;
    std::span<const BuffFieldSpec> fields;

    const BuffFieldSpec* Field(std::string_view name) const;
};

/// All buff classes in description-number order (1..15).
std::span<const BuffClassSpec> BuffClasses();
/// The class of that name, or null.
const BuffClassSpec* FindBuffClass(std::string_view className);

}  // namespace qm
