// The page's data: a small JSON object (sample rate, lines, counts, the plug-in's
// distinct texts) and one binary blob that holds the bulk, compressed and in base64.
//
// The blob is a row of segments, each named in the JSON as {"o":offset,"n":bytes,"c":count}.
// A segment is a series of varints (ByteStream.h): either "steps" (zig-zag differences
// from the previous value, starting at 0, for ascending sample numbers) or "values".
//   edges of a line     steps   transition samples
//   marker samples      steps   sorted by sample; marker types: values
//   frame starts        steps;  frame lengths (end - start), flags: values
//   text indexes        values  one per frame and bubble line, and for the table line
//   packets             steps of their first frame; their frame counts - 1: values
//   transcript          UTF-8 text of the plug-in's export
#pragma once

#include <string>

#include "view/ViewPage.h"

namespace view {

struct PageData {
    std::string json;
    std::string blob_base64;
};

PageData CollectPageData(const ViewInput& input);

}  // namespace view
