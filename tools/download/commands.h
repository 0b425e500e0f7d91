// The commands of zx917-download.
#pragma once

#include <string>
#include <vector>

#include "history/service_record.h"

namespace zx917 {

int RunCheckCommand(const std::vector<std::string>& files);
int RunIdentifyCommand(const std::vector<std::string>& args);
int RunDownloadCommand(const std::vector<std::string>& args);
int RunHistoryCommand(const std::vector<std::string>& args);
int RunDoctorCommand(const std::vector<std::string>& args);
int RunReportCommand(const std::vector<std::string>& args);
int RunSyncCommand(const std::vector<std::string>& args);
// history --fleet: the organisation's record (the configured fleet, or --fleet-url URL).
int RunFleetHistory(const HistoryFilter& filter, const std::string& url, const std::string& localPath, bool verify,
                    bool json, bool csv);

}  // namespace zx917
