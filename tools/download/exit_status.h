// The exit statuses of zx917-download, one for each way a command can end.
#pragma once

namespace zx917 {

enum ExitStatus : int {
    kExitSuccess = 0,   // done; for a download: the instrument confirmed the new revision
    kExitFailed = 1,    // the download failed (no answer, the instrument aborted, ...)
    kExitUsage = 2,     // the command line was wrong
    kExitPort = 3,      // the port could not be opened, or failed
    kExitSilent = 4,    // the instrument did not answer the identification
    kExitRefused = 5,   // the download file was refused (or changed after its check)
    kExitDeclined = 6,  // a question was answered with Cancel
    // 128 + the signal's number when SIGINT (130), SIGTERM (143) or SIGHUP (129) stopped it.
};

inline constexpr const char* kExitStatusHelp = R"(Exit status:
  0    success (a download: only when the instrument confirmed the new revision)
  1    the download failed
  2    usage: a wrong or missing option
  3    the port could not be opened, or failed
  4    the instrument did not answer the identification
  5    the download file was refused
  6    a question was answered with Cancel
  130, 143, 129
       stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP: the run is ended as cancelled, the
       port put back as it was
)";

}  // namespace zx917
