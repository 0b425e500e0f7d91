// history --summary: a shift's attempts counted by outcome, by failure reason (most frequent
// first) and by operator, as text or JSON.
#pragma once

#include <string>
#include <vector>

#include "history/attempt.h"

namespace zx917 {

std::string ShiftSummary(const std::vector<Attempt>& attempts, const std::string& since, bool json);

}  // namespace zx917
