// The status table as one web page that needs nothing but itself: every
// style and script inline, nothing fetched, so that it opens from a file with
// the network off. A header with the counts of each group of statuses and the
// day it was made; the table, sortable by any column (numerically where the
// column is numbers) and filterable by group; each row's start leads to the
// sequence's graph, drawn by the page's script from compact data when it is
// asked for (graph_data.h), the same as svg_graph draws it.
#pragma once

#include <string>
#include <vector>

#include "text/sequence_graph.h"
#include "text/summary.h"

namespace text {

// The page of `rows` (their statuses noted), with the graphs of the same
// sequences in any order; `made` is the moment shown in the header
// ("2027-01-04 16:40 UTC").
std::string status_page(const std::vector<SummaryRow>& rows, const std::vector<SequenceGraph>& graphs,
                        const std::string& made);

}  // namespace text
