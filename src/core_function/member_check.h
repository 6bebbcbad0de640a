// Members of the well data document that the system does not know. A
// hand-written document's misspelled member ("OD_mm" for "od_mm") would
// otherwise be ignored in silence, and the value it was meant to give be
// missing: each is told as a warning naming where it stands and, when one is
// close, the known name it was probably meant to be:
//   "wellboreStructure.casingSections[2] 中的 'OD_mm' 不是已知字段，是否应为 'od_mm'？"
// The known members are listed in schema.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json_io.h"
#include "narrator.h"

namespace well {

// A list of member names.
using MemberNames = std::span<const char* const>;

// Edit distance (insertions, deletions, substitutions) of two names, ASCII
// letters compared without case.
std::size_t name_distance(std::string_view a, std::string_view b);

// The known name closest to `name`, when one is close enough to be a slip of
// the pen: within a third of its own length (at least one edit). Ties go to
// the first in the list.
std::optional<std::string> closest_name(std::string_view name, MemberNames known);

// One warning per unknown member of every object the system reads, in
// document order. Values of the wrong kind are left to the readers that
// fail on them.
void warn_unknown_members(const Json& document, Narrator& narrator);

}  // namespace well
