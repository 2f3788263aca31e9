// How a SimpleArchive's text was read, for the host to judge after a plug-in has loaded a
// settings string (the plug-in itself examines no read): the first item that did not read
// fully as the kind asked for, how many items were taken and how many were left unread.
//   "sQuobeSPIAnalyzer,c0.0,c-,c0.2,c-,0,16 ,0,0,0" read as text, 4 lines, 5 numbers:
//     first_fault {item 7, text "16 ", expected "a whole number"}, items_read 10, items_left 0
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace host {

struct ArchiveFault {
    std::size_t item = 0;  // 1-based position in the text
    bool missing = false;  // the text ended before this item
    std::string text;      // the item's characters, unless missing
    std::string expected;  // what the read asked for: "a whole number", "a line", ...
};

struct ArchiveReading {
    std::optional<ArchiveFault> first_fault;
    std::size_t items_read = 0;
    std::size_t items_left = 0;
};

}  // namespace host
