// Where the organisation's record is: a libpq connection string, and how messages show it.
#pragma once

#include <string>

namespace zx917 {

inline constexpr const char* kFleetConfFile = "/etc/zx917/fleet.conf";

// The fleet of this start: the command line's URL, else ZX917_FLEET, else "url = ..." in
// /etc/zx917/fleet.conf; empty when none (the local record alone). note: what the start-up
// should say (a configuration file that cannot be read).
std::string FleetUrlAtStartUp(const std::string& option, std::string& note);
// "url = ..." of a configuration file; empty when there is none.
std::string ReadFleetConf(const std::string& path, std::string& note);

// The connection string as a message shows it: a password (in the URI or as password=...)
// left out.
std::string ShownUrl(const std::string& url);

}  // namespace zx917
