// A production line's work order: the serial numbers to be done, each once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zx917::station {

struct WorkOrder {
    std::vector<std::string> serials;  // in the file's order, each once
    bool has(const std::string& serial) const;
};

// One serial number a line, or a CSV whose header has a "serial" column (any case). Nothing,
// with why, when the file cannot be read or names no serial number.
std::optional<WorkOrder> ReadWorkOrder(const std::string& path, std::string& why);

}  // namespace zx917::station
