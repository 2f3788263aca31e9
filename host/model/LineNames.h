// The names of a capture's lines, as a reader knows them from the file's header. A capture
// of a few lines keeps a plain list (NameList); a reader of a header of a million wires
// keeps its own compact index and makes each name when it is asked for.
//   NameList({"CLK", "MOSI"}).Name(1) == "MOSI"
#pragma once

#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"

namespace host {

class LineNames {
  public:
    virtual ~LineNames() = default;
    virtual U32 Count() const = 0;
    // The name of line `line`, below Count().
    virtual std::string Name(U32 line) const = 0;
};

// One string a line.
class NameList : public LineNames {
  public:
    explicit NameList(std::vector<std::string> names) : mNames(std::move(names)) {}
    U32 Count() const override { return static_cast<U32>(mNames.size()); }
    std::string Name(U32 line) const override { return mNames[line]; }

  private:
    std::vector<std::string> mNames;
};

}  // namespace host
