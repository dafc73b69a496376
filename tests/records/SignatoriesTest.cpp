// The lab's signatories and its approval policy in the store: every change a row of its own,
// the newest row of a login saying whether it signs; on PostgreSQL a station's role, which may
// append runs, may change neither.
#include "Signatories.h"
#include "StoreBackend.h"

#include <functional>

using namespace records;

namespace {

class Signatories : public StoreBackend {};

TEST_P(Signatories, AreRowsTheNewestOfALoginCounts)
{
    const auto store = Store::open(location());
    addSignatory(*store, {"lena", "Lena Voss", "PEM 1", "f1", {}, {}});
    addSignatory(*store, {"grace", "Grace Hopper", "PEM 2", "f2", {}, {}});
    addSignatory(*store, {"lena", "Lena Voss", "PEM 3", "f3", {}, {}}); // her new certificate
    removeSignatory(*store, "grace");
    const std::vector<Signatory> now = signatories(*store);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].login, "lena");
    EXPECT_EQ(now[0].certificate, "PEM 3");
    EXPECT_EQ(now[0].station, thisStation());
    EXPECT_FALSE(findSignatory(*store, "grace"));
    EXPECT_EQ(sql("SELECT count(*) FROM signatories"), "4\n") << "nothing updated or deleted";
    EXPECT_THROW(removeSignatory(*store, "grace"), StoreError);

    EXPECT_FALSE(selfApprovalAllowed(*store));
    setSelfApproval(*store, true);
    EXPECT_TRUE(selfApprovalAllowed(*store));
    setSelfApproval(*store, false);
    EXPECT_FALSE(selfApprovalAllowed(*store));
}

// A station's role reads the signatories but cannot make itself one, nor allow approving its
// own runs: one line names the owner.
class SignatoriesOfALab : public StoreBackend {};

TEST_P(SignatoriesOfALab, AreTheOwnersToChange)
{
    addSignatory(*Store::open(location()), {"lena", "Lena Voss", "PEM", "f", {}, {}});
    sql("CREATE ROLE station LOGIN; GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO station; "
        "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO station");
    Location asStation = location();
    asStation.user = "station";
    const auto store = Store::open(asStation);
    EXPECT_TRUE(findSignatory(*store, "lena"));
    const auto refused = [&](const std::function<void()> &change, const std::string &what) {
        try {
            change();
            ADD_FAILURE() << what << " was not refused";
        } catch (const StoreError &error) {
            EXPECT_NE(std::string(error.what()).find("only the store's owner (kordel) may " + what + "; connect as that role"),
                      std::string::npos)
                << error.what();
        }
    };
    refused([&] { addSignatory(*store, {"station", "Station", "PEM", "f", {}, {}}); }, "add signatories");
    refused([&] { removeSignatory(*store, "lena"); }, "remove signatories");
    refused([&] { setSelfApproval(*store, true); }, "set the lab's approval policy");
    EXPECT_EQ(sql("SELECT count(*) FROM signatories"), "1\n");
    sql("DROP OWNED BY station; DROP ROLE station");
}

INSTANTIATE_FOR_BOTH_STORES(Signatories);
// An SQLite file has one owner.
INSTANTIATE_TEST_SUITE_P(Postgresql, SignatoriesOfALab, ::testing::Values(Backend::Postgresql), backendName);

} // namespace
