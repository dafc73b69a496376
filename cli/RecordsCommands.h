// calib-cli's commands on the records store: asset tags, intervals, the due list, drift, the
// audit, the export of an event, the check of a certificate and the station's name. Each opens
// the configured store and imports this user's new history folders first, so that what the
// history holds is in what they show.
#pragma once

#include "Cli.h"

#include <memory>
#include <string>
#include <vector>

namespace records {
class Store;
}

namespace cli {

int tagCommand(const std::vector<std::string> &args, Context &context);
int intervalCommand(const std::vector<std::string> &args, Context &context);
int dueCommand(const std::vector<std::string> &args, Context &context);
int driftCommand(const std::vector<std::string> &args, Context &context);
// Exit status 0 when every chain holds, 1 when one does not.
int auditCommand(const std::vector<std::string> &args, Context &context);
int exportCommand(const std::vector<std::string> &args, Context &context);
// Exit status 0 when the certificate is genuine (approved or a draft), 1 when it is not.
int checkCommand(const std::vector<std::string> &args, Context &context);
// store grant ROLE [--read-only]
int storeCommand(const std::vector<std::string> &args, Context &context);
// This station's name and identity; station rename NEW.
int stationCommand(const std::vector<std::string> &args, Context &context);

// The configured store with the history imported; what the import left out is told on
// context.err, one line each, begun by "PROGRAM COMMAND: ".
std::unique_ptr<records::Store> openRecords(const std::string &command, Context &context);

} // namespace cli
