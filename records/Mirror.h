// The programs' history events copied into the records store as they happen. The history's
// folders stay the journal, written first: a store that cannot be reached, refuses, or fails
// part way through an event leaves that event in its folder, noted for upload, and the run
// goes on; the next program of this user that reaches the store uploads it.
#pragma once

#include <functional>
#include <string>

namespace records {

// One line for the user: where an event is kept, or that kept events were uploaded.
using Tell = std::function<void(const std::string &line)>;

// Installs the copying for this process (autocal::setHistoryHook), answering for each settled
// event what the store holds of it (eventSeal), then uploads the events that earlier programs
// kept, when there are any; quiet while the store is still unreachable.
void mirrorHistory(Tell tell);

} // namespace records
