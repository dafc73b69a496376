// When a card is due, as the due list, the card list and the windows word it.
#include "CardRegister.h"

#include <gtest/gtest.h>

namespace {

// An asset due on due: from a full traceable pass a year before unless outOfLimits; last is the
// verdict of its newest run.
records::Asset assetDue(const std::string &due, const std::string &outOfLimits = "", const std::string &last = "pass")
{
    records::Asset asset;
    asset.due = due;
    asset.outOfLimits = outOfLimits;
    if (!due.empty() && outOfLimits.empty())
        asset.lastPassUtc = std::to_string(std::stoi(due.substr(0, 4)) - 1) + due.substr(4) + "T07:01:02Z";
    asset.lastVerdict = last;
    return asset;
}

TEST(DueText, SaysWhenAndWhetherOverdue)
{
    const std::string today = "2026-12-16";
    const records::Asset later = assetDue("2027-06-16"), today_ = assetDue(today), past = assetDue("2026-01-01"),
                         never = assetDue("", "", ""), partialOnly = assetDue(""), failed = assetDue("2026-12-16", "fail"),
                         undecided = assetDue("2026-11-02", "indeterminate");
    const struct {
        const char *name;
        const records::Asset *asset;
        std::string text;
        bool overdue;
    } cases[] = {
        {"within its interval", &later, "2027-06-16 (from the full traceable pass of 2026-06-16)", false},
        {"due today", &today_, "2026-12-16 (from the full traceable pass of 2025-12-16)", false},
        {"past its due date", &past, "2026-01-01 overdue (from the full traceable pass of 2025-01-01)", true},
        {"never calibrated", &never, "now (never calibrated)", true},
        {"passed only partially or untraceably", &partialOnly, "now (no full traceable pass)", true},
        {"unknown to the store", nullptr, "now (never calibrated)", true},
        {"failed today", &failed, "now (fail 2026-12-16)", true},
        {"indeterminate since", &undecided, "now (indeterminate 2026-11-02)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records::dueText(c.asset, today), c.text);
        EXPECT_EQ(records::isOverdue(c.asset, today), c.overdue);
    }
}

} // namespace
