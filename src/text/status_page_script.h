// The script of the status page: it sorts and filters the table, and draws
// a sequence's graph from the page's compact data when it is asked for, in
// the same steps and integer arithmetic as svg_graph, so that the page's
// graph and seqdump --svg's are the same text. The layout comes in from the
// page, as `LAYOUT`, from the same constants.
#pragma once

namespace text {

extern const char kStatusPageScript[];

}  // namespace text
