// The fleet's parts that need no server: the connection string as messages show it, and the
// courier's manners when the server cannot be reached (the rest runs against a real
// PostgreSQL in e2e/fleet.sh).
#include <gtest/gtest.h>

#include "common/download_files.h"
#include "fleet/fleet_courier.h"
#include "fleet/fleet_url.h"
#include "history/service_record.h"

namespace zx917 {
namespace {

TEST(Fleet_Url, NoPasswordIsEverShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://eng:s3cret@db.example/service", "postgresql://eng@db.example/service"},
        {"postgres://eng:s3cret@db.example:5433/service?sslmode=require", "postgres://eng@db.example:5433/service?sslmode=require"},
        {"postgresql://db.example/service?user=eng&password=s3cret&sslmode=require", "postgresql://db.example/service?user=eng&sslmode=require"},
        {"host=db.example password=s3cret user=eng", "host=db.example user=eng"},
        {"host=db.example password='s3 cret' dbname=service", "host=db.example dbname=service"},
        {"host=/run/postgresql dbname=service", "host=/run/postgresql dbname=service"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(ShownUrl(url), shown) << url;
}

TEST(Fleet_Courier, AwayIsSaidOnceAnAttemptAndTheTimerWaitsItsPause) {
    gen::TempDir d;
    const std::string path = d.path() + "/h.sqlite";
    Attempt a;
    std::tie(a.started, a.ended, a.frontEnd, a.programVersion, a.outcome) =
        std::make_tuple("2026-12-07T10:00:00Z", "2026-12-07T10:03:00Z", "command line", "2.1.0.0", kOutcomeSuccess);
    ASSERT_GT(ServiceRecord(path, [](const std::string& w) { ADD_FAILURE() << w; }).start(a), 0);
    std::vector<std::pair<int64_t, bool>> said;  // what waits, and whether it was said
    FleetCourier courier({.localPath = path, .url = "host=" + d.path() + "/nowhere dbname=service", .sender = {"h", "u"}, .post = {},
                          .done = [&said](const FleetCounts& c, bool say) { said.emplace_back(c.waiting, say); }});
    for (const bool attemptEnded : {false, false, true, false, true}) courier.deliver(attemptEnded), courier.wait();
    // Start-up quiet; the timer within the pause tries nothing; each ended attempt tries and says.
    EXPECT_EQ(said, (std::vector<std::pair<int64_t, bool>>{{1, false}, {1, true}, {1, true}}));
}

}  // namespace
}  // namespace zx917
