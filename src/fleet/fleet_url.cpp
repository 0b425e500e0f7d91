#include "fleet/fleet_url.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "text/text_codec.h"

namespace zx917 {

std::string ReadFleetConf(const std::string& path, std::string& note) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    std::ifstream in(path);
    if (!in || std::filesystem::is_directory(path, ec)) {
        note = path + " cannot be read: no fleet record";
        return {};
    }
    std::string url;
    for (std::string line; std::getline(in, line);) {
        line = Trimmed(line.substr(0, line.find('#')));
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && Trimmed(line.substr(0, eq)) == "url") url = Trimmed(line.substr(eq + 1));
    }
    return url;
}

std::string FleetUrlAtStartUp(const std::string& option, std::string& note) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("ZX917_FLEET"); env != nullptr && *env != '\0') return env;
    return ReadFleetConf(kFleetConfFile, note);
}

std::string ShownUrl(const std::string& url) {
    // postgresql://user:secret@host/db and password=secret (quoted or not) lose the secret.
    std::string shown = std::regex_replace(url, std::regex(R"(^(postgres(?:ql)?://[^:/@?]*):[^@/?]*@)"), "$1@");
    shown = std::regex_replace(shown, std::regex(R"(([?&])password=[^&]*&?)"), "$1");
    shown = std::regex_replace(shown, std::regex(R"(\bpassword\s*=\s*('([^'\\]|\\.)*'|\S*)\s*)"), "");
    while (!shown.empty() && (shown.back() == '?' || shown.back() == '&' || shown.back() == ' ')) shown.pop_back();
    return shown;
}

}  // namespace zx917
