// The names nearest to one that was mistyped, for a "did you mean" in a message:
//   NearestNames("decod", {"decode", "view", "info"}) -> {"decode"}
//   NearestNames("clc", {"MOSI", "MISO", "CLK", "CS#"}) -> {"CLK"}
//   NearestNames("CS", {"MOSI", "MISO", "CLK", "CS#"})  -> {"CS#"}
//   NearestNames("transmogrify", {...})                -> {}
// Case plays no part. A name is near when a few edits (an insertion, a deletion, a change,
// two neighbours swapped: about one per three characters) make one of the other, or when the
// typed name begins it; the nearest of them come first, in the order given.
//
// The names may also be given one at a time (`count` of them, `name(i)` each), so that a
// capture of a million lines is looked through without a list of all its names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace app {

std::vector<std::string> NearestNames(const std::string& typed,
                                      const std::vector<std::string>& names);
std::vector<std::string> NearestNames(const std::string& typed, std::size_t count,
                                      const std::function<std::string(std::size_t)>& name);

}  // namespace app
