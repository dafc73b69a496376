// certificate.pdf as a reader gets it through pdftotext: every element a calibration
// certificate must carry, page numbering, and what it says of results that do not pass.
#include "Certificate.h"
#include "PdfText.h"
#include "Record.h"
#include "SampleRuns.h"
#include "TempHistory.h"

#include <fstream>

namespace fs = std::filesystem;

namespace {

using Certificates = TempHistory;

// Writes the certificate and reads it back, so the tests see what text extraction gives a reader.
// The expected parts use single spaces and no line breaks, which is why the text is squeezed
// before the search; table cells then follow one another in reading order.
std::string certificateText(const fs::path &pdf, const autocal::Record &record)
{
    autocal::writeCertificate(pdf, record);
    return squeezed(pdfText(pdf));
}

// The "Next due" line of a pass that does not renew the due date, up to its reason.
const std::string NotRenewed = "Next due not renewed: this run was ";

// Checks that each part occurs somewhere, not in which order; order is checked only inside a part,
// such as a whole table row. EXPECT keeps going after a miss, so one run lists all the missing
// parts, each with the full text.
void expectParts(const std::string &text, const std::vector<std::string> &parts)
{
    for (const std::string &part : parts)
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
}

} // namespace

TEST_F(Certificates, HoldsEverythingALabFiles)
{
    const std::string text = certificateText(dataHome() / "certificate.pdf", sample::passedRun());
    // The uncertainty figures hang together: 35 ppm of 10 V plus 5 ppm of 10 V is 0.400 mV, which
    // divided by the square root of 3 gives 0.2309. Combined with 0.0081 and 0.0003 as a root of
    // squares it is 0.2311, and times k = 2 it prints as 0.462. The limit of 1.200 mV over that is
    // the TUR of 2.6, below 4:1, hence the extra sentence about the uncertainty's share.
    expectParts(text, {
        "Kordel Test Laboratory", "1 Bench Street", "12345 Springfield",
        "Certificate No. 48F0-E800-000012-20261216T070102Z", "Calibration certificate", "PASS",
        "Item Vantor-16 analog-output card, device identifier 48F0, card base E800, calibration base E400",
        "Range +/-10V, channels 0-15",
        "As received as found: out of limits on channels 0-6, 8-15",
        "Method Automatic calibration: each channel measured at minimum and full scale as found",
        "program version 1.0.0",
        "Date 2026-12-16T07:01:02Z to 2026-12-16T07:02:10Z (UTC); issued 2026-12-16",
        "Environment 23.4 \u00b0C, 41 % relative humidity",
        "Meter Simulated,DMM-6500,SIM0001,1.0",
        "Reference SN SIM0001, certificate LAB-7, due 2027-01-15",
        "TCPIP::127.0.0.1::5025::SOCKET, 1 power-line cycle, through the scanner",
        "Test limit \u00b11.200 mV at minimum and full scale (set for this run)",
        "TUR 2.6:1 (test uncertainty ratio: the limit over the largest U of the range); below 4:1: the measurement uncertainty takes a "
        "large share of the limit",
        "Operator Ada Meyer",
        "Next due 2027-12-16 (the date of this run plus the item's calibration interval)",
        std::string("Records store event bench-1/E800:12; SHA-256 of its settle row: ") + sample::SettleHash,
        // every result with its unit, U and k: channel 0 found -21 mV and 10.5 mV, left -0.2 and 0.2 mV
        "error [mV] U [mV]", "0 -21.000 * 0.462 10.500 * 0.462 -0.200 0.462 0.200 0.462 1024 / 64512 Pass",
        // channel 15 left a tiny negative error, which shows as 0
        "15 24.000 * 0.462 -12.000 * 0.462 0.000 0.462 0.000 0.462 1264 / 64272 Pass",
        "coverage probability of about 95 % (k = 2)",
        // the budget's contributions for the range
        "Uncertainty budget of the range", "-10 10 V 35 + 5 0.2309 3 0.0081 0.0003 0.2311 > 999 2.00 0.462",
        // where the meter's accuracy came from, once, under the table rather than in a cell too narrow for it
        "Accuracy of the meter in ppm of the reading + ppm of the meter range, from the certificate of SN SIM0001.",
        "Traceability: the results are traceable through the reference meter Simulated,DMM-6500,SIM0001,1.0, serial "
        "number SIM0001, calibrated on 2026-01-15 under certificate LAB-7, due for calibration on 2027-01-15.",
        "Decision rule: guarded acceptance with guard band w = U (ILAC-G8): a result passes when |error| <= limit - U",
        "Statement of conformity: Channels 0-15 conform to the test limit as left.",
        "The results relate only to the item calibrated.",
        "Operator: Ada Meyer",
        "DRAFT - not approved: no certificate until a signatory of the laboratory approves it.",
        "Page 1 of", "End of certificate",
    });
    // Words that belong to other outcomes must be missing, and an error that rounds to zero must
    // lose its sign.
    for (const char *part : {"-0.000", "Fail", "not recorded", "not traceable", "overdue"})
        EXPECT_FALSE(contains(text, part)) << part;
}

// A run at 5 points lists each channel's points in order, labelled with their nominal values,
// and says where it measured; the statement of conformity names the points.
TEST_F(Certificates, ListsThePointsBetweenTheEndsInOrder)
{
    const std::string text = certificateText(dataHome() / "certificate.pdf", sample::fivePointRun());
    // A channel takes one row per point. The trims stand only in the rows of the ends, 1024 at -10
    // V and 64512 at 10 V, and the verdict follows the first of them. The errors found at the
    // inner points are fractions of the -21 mV at the low end: 0.75, 0.5 and 0.25 of it give
    // -15.750, -10.500 and -5.250. The -5 V budget row repeats 0.2309, the figure worked out for
    // 10 V.
    expectParts(text, {
        "Method Automatic calibration: each channel measured at 5 points from minimum to full scale as found",
        "Test limit \u00b11.200 mV at 5 points from minimum to full scale (set for this run)",
        "Channel Point [V] error [mV] U [mV] error [mV] U [mV] Trim Verdict",
        // channel 0: found -21 mV at -10 V, three quarters of it at -5 V ...; left 0.1 mV per point between
        "0 -10 -21.000 * 0.462 -0.200 0.462 1024 Pass -5 -15.750 * 0.462 0.100 0.462 "
        "0 -10.500 * 0.462 0.200 0.462 5 -5.250 * 0.462 0.300 0.462 10 10.500 * 0.462 0.200 0.462 64512",
        "Points between the ends lie evenly spaced in output words between the trims",
        "-5 10 V 35 + 5 0.2309 3",
        "Statement of conformity: Channels 0-15 conform to the test limit as left. Tested at 5 points from minimum to "
        "full scale (-10 V, -5 V, 0 V, 5 V and 10 V).",
    });
}

// Every page says which certificate it belongs to and where it stands; the end is marked once,
// on the last.
TEST_F(Certificates, EveryPageCarriesTheNumberAndItsPlace)
{
    auto record = sample::failedRun();
    // Long diagnoses on every channel push the certificate onto a second page.
    for (auto &c : record.result.channels) {
        // failedRun leaves channels 6 to 15 not run; marking them failed gives each channel a
        // verdict that goes with its diagnosis.
        c.verdict = autocal::Verdict::Fail;
        c.diagnosis = "Channel " + std::to_string(c.channel) +
                      ": the readings are far from +/-10V at both ends; the output swings as in 0-10V. Set the range "
                      "switches as the range-switch diagram shows, then calibrate again.";
    }
    const fs::path pdf = dataHome() / "two-pages.pdf";
    autocal::writeCertificate(pdf, record);
    const int pages = pdfPages(pdf);
    // The checks below need a last page and one that is not the last, so the test stops here if
    // everything fits on one.
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const std::string text = squeezed(pdfPageText(pdf, page));
        const std::string of = std::to_string(page) + " of " + std::to_string(pages);
        EXPECT_TRUE(contains(text, "Page " + of)) << of << "\n" << text;
        EXPECT_TRUE(contains(text, "48F0-E800-000012-20261216T070102Z \u00b7 page " + of)) << text;
        EXPECT_TRUE(contains(text, "Certificate No. 48F0-E800-000012-20261216T070102Z")) << text;
        EXPECT_TRUE(contains(text, "Kordel Test Laboratory")) << text;
        // Comparing with page == pages checks both sides at once: the end mark must be on the last
        // page and missing from the others.
        EXPECT_EQ(contains(text, "End of certificate"), page == pages) << text;
    }
}

// What the certificate says when something is missing or doubtful, in plain view.
TEST_F(Certificates, SaysWhatIsMissingOrDoubtful)
{
    // One departure from a passed run: change edits the record, then parts must appear and absent
    // must not. absent has a default, so a case may leave it out.
    struct Case {
        const char *name;
        std::function<void(autocal::Record &)> change;
        std::vector<std::string> parts;
        std::vector<std::string> absent = {};
    };
    // Limits and errors are in volts: 0.004883 prints as 4.883 mV, and over U = 0.462 mV it gives
    // a TUR of 10.6, above 4:1, so the warning sentence drops out and "Operator" follows at once.
    // The upper edge of the temperature span still belongs to it, as 28.0 must bring no note. The
    // absent phrases catch a statement that contradicts the expected one, such as the date
    // 2027-12-16 beside "not renewed".
    const std::vector<Case> cases{
        {"nothing typed in",
         [](autocal::Record &r) {
             r.info.environment = {};
             r.info.laboratory = {};
         },
         {"Environment not recorded", "Laboratory not set"}},
        {"temperature alone", [](autocal::Record &r) { r.info.environment = {21.0, std::nullopt}; },
         {"Environment 21.0 \u00b0C, relative humidity not recorded"}},
        // The reference meter's accuracy holds from 18 to 28 °C.
        {"a cold room", [](autocal::Record &r) { r.info.environment = {16.5, 40.0}; },
         {"Environment 16.5 \u00b0C, 40 % relative humidity; note: outside the 18 to 28 \u00b0C the reference "
          "meter's accuracy is stated for, so the uncertainties stated may not hold"}},
        {"at the edge", [](autocal::Record &r) { r.info.environment = {28.0, 40.0}; },
         {"Environment 28.0 \u00b0C, 40 % relative humidity"}, {"note: outside"}},
        {"a real card's slot", [](autocal::Record &r) { r.info.pciSlot = "0000:03:00.0"; },
         {"calibration base E400, PCI slot 0000:03:00.0"}},
        {"a default limit and a good TUR",
         [](autocal::Record &r) { r.result.limit = {0.004883, autocal::LimitSource::Default, ""}; },
         {"Test limit \u00b14.883 mV at minimum and full scale (default: one trim step of the range)",
          "TUR 10.6:1 (test uncertainty ratio: the limit over the largest U of the range) Operator"}},
        {"a limit from the lab's file",
         [](autocal::Record &r) {
             r.result.limit = {0.002, autocal::LimitSource::LabFile, "/srv/lab/limits.conf"};
         },
         {"(the lab's limits file /srv/lab/limits.conf)"}},
        {"an indeterminate channel",
         [](autocal::Record &r) {
             auto &c = r.result.channels[3];
             // 0.95 mV lies between the limit less U, 1.200 - 0.462 = 0.738, and the limit itself,
             // so it neither passes nor fails.
             c.minScale.asLeftError = 0.00095; // within the limit, but closer to it than U
             // The verdict is kept for the scale, the channel and the run; the case sets all three
             // so that the mark at the value, the row and the headline agree.
             c.minScale.asLeftVerdict = autocal::Verdict::Indeterminate;
             c.verdict = autocal::Verdict::Indeterminate;
             r.result.verdict = autocal::Verdict::Indeterminate;
         },
         {"INDETERMINATE", "3 -12.000 * 0.462 6.000 * 0.462 0.950 ? 0.462", "Indeterminate",
          "Statement of conformity: Channels 0-2, 4-15 conform to the test limit as left; channel 3 is indeterminate: "
          "conformity can be neither stated nor denied at this uncertainty.",
          "? indeterminate",
          "Next due now: the item could not be shown to conform to the test limit, so it is due for calibration "
          "before it is used again"}},
        {"a run that decided nothing", [](autocal::Record &r) { r.result.verdict = autocal::Verdict::NotRun; },
         {"Next due now: the run ended before conformity was decided, so it is due for calibration before it is "
          "used again"}},
        {"the records store not reached", [](autocal::Record &r) { r.info.store = autocal::StoreSeal{}; },
         {"Next due not stated: the calibration interval is kept in the records store, which could not be reached",
          "Records store not reached when this certificate was issued: the event is kept on this station for upload "
          "to the store, so no hash can be printed"},
         {"SHA-256", "2027-12-16"}},
        {"a record from before the store sealed events", [](autocal::Record &r) { r.info.store.reset(); },
         {"Operator Ada Meyer"},
         {"Next due", "Records store"}},
        {"a meter without uncertainties (an older record)",
         [](autocal::Record &r) {
             // The budgets and the four values per channel go together, as this older record has
             // neither. Without U there is no TUR and no guard band, so the rule becomes |error|
             // <= limit and a dash stands where U would.
             r.result.budgets.clear();
             for (auto &c : r.result.channels)
                 c.minScale.asFoundUncertainty = c.minScale.asLeftUncertainty = c.fullScale.asFoundUncertainty =
                     c.fullScale.asLeftUncertainty = std::nullopt;
         },
         {"TUR not evaluated: no measurement uncertainty recorded",
          "Decision rule: simple acceptance: a result passes when |error| <= limit",
          "0 -21.000 * \u2013 10.500 * \u2013 -0.200 \u2013 0.200 \u2013 1024 / 64512 Pass"}},
        {"an unregistered meter",
         [](autocal::Record &r) { r.result.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false}; },
         {"Reference SN OTHER9, reference meter not registered: results not traceable",
          "Traceability: not traceable: the reference meter SN OTHER9 is not registered (meter "
          "Simulated,DMM-6500,SIM0001,1.0).",
          NotRenewed + "not traceable, so the item stays due on the date of its last full traceable pass"},
         {"traceable through", "Partial", "2027-12-16"}},
        {"an overdue meter allowed",
         [](autocal::Record &r) {
             // Being overdue and being traceable are separate flags in the record, so the case
             // sets both. The meter stays registered, so its certificate and dates must still be
             // printed beside the warning.
             r.result.meterStanding->overdue = true;
             r.result.meterStanding->traceable = false;
         },
         {"Reference SN SIM0001, certificate LAB-7, due 2027-01-15, calibration overdue",
          "Traceability: not traceable: the reference meter SN SIM0001 was used after its calibration due date "
          "2027-01-15 (overdue allowed). The reference meter Simulated,DMM-6500,SIM0001,1.0, serial number SIM0001, "
          "was calibrated on 2026-01-15 under certificate LAB-7, due for calibration on 2027-01-15.",
          NotRenewed + "not traceable"},
         {"traceable through", "2027-12-16"}},
        {"a range without registered accuracy",
         [](autocal::Record &r) {
             // Only the accuracy text changes; the meter's standing is left alone. The text naming
             // a default must by itself make the results not traceable and keep the due date from
             // being renewed.
             for (auto &budget : r.result.budgets)
                 budget.accuracy = "VOLT:10=100+20 (default: SN SIM0001 has no accuracy for this range)";
         },
         {"Traceability: not traceable: the reference meter SN SIM0001 has no registered accuracy for the range "
          "measured: a default accuracy was used. The reference meter",
          NotRenewed + "not traceable"},
         {"traceable through"}},
        {"a partial run", [](autocal::Record &r) { r = sample::partialRun(); },
         {"Range +/-10V, channels 0-2",
          "Traceability: the results are traceable through the reference meter Simulated,DMM-6500,SIM0001,1.0",
          "Partial: channels 0-2 of the card's 16.",
          NotRenewed + "partial, so the item stays due on the date of its last full traceable pass"},
         {"2027-12-16"}},
        {"a partial run with an unregistered meter",
         [](autocal::Record &r) {
             // This replaces the whole record, so it must come before the meter is set, which it
             // would otherwise undo.
             r = sample::partialRun();
             // With two reasons at once the due line joins them in the order partial, not
             // traceable, while the traceability line puts the meter first.
             r.result.meterStanding = autocal::MeterStanding{"OTHER9", std::nullopt, false, false};
         },
         {"Traceability: not traceable: the reference meter SN OTHER9 is not registered (meter "
          "Simulated,DMM-6500,SIM0001,1.0). Partial: channels 0-2 of the card's 16.",
          NotRenewed + "partial, not traceable"}},
        {"a record from before the registry", [](autocal::Record &r) { r.result.meterStanding.reset(); },
         {"Traceability: not traceable: the run was recorded before reference meters were registered"}},
        {"a verification",
         [](autocal::Record &r) { r.result.spec.verifyOnly = true; },
         {"Verification certificate", "Method Automatic verification", "Channels 0-15 conform to the test limit as found"}},
        {"a fraction of a power-line cycle", [](autocal::Record &r) { r.result.spec.nplc = 0.2; },
         {", 0.2 power-line cycles, through"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case keeps one change from reaching the next. The PDF file is
        // shared and simply overwritten.
        auto record = sample::passedRun();
        c.change(record);
        const std::string text = certificateText(dataHome() / "case.pdf", record);
        expectParts(text, c.parts);
        for (const std::string &part : c.absent)
            EXPECT_FALSE(contains(text, part)) << part;
    }
}

TEST_F(Certificates, FailedRunShowsTheFailureAndDiagnosis)
{
    const std::string text = certificateText(dataHome() / "failed.pdf", sample::failedRun());
    // Each row has eight cells of errors and U plus the trim cell before its verdict, and a dash
    // for what was not measured. Channel 5 has only its first reading, so seven dashes follow, and
    // channel 6 has nine. Channel 0 reads Fail although the new trims brought it to 0.200 mV,
    // within 0.738: the block went back as found, with -21 mV, and the row judges the card as
    // returned.
    expectParts(text, {"FAIL", "The run stopped: channel 5 failed; the calibration block was put back as found",
                       "Channel 5: the output does not follow the output word (stuck at 2.5 V)",
                       "5 2500.000 * 0.462 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 Fail",
                       "6 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 \u2013 Not run",
                       // the card as returned: as found, with the new trims' readings marked as not kept
                       "As found Tried, not kept",
                       "0 -21.000 * 0.462 10.500 * 0.462 -0.200 0.462 0.200 0.462 1024 / 64512 Fail",
                       "Channels 0-5 do not conform to the test limit; channels 6-15 were not decided (the run "
                       "stopped). Not adjusted: the calibration block was returned as found.",
                       "the new trims were not kept and the calibration block was returned as found",
                       "Next due now: the item did not conform to the test limit, so it is due for calibration before "
                       "it is used again"});
}

TEST_F(Certificates, UnwritablePlaceIsNamed)
{
    // The parent folder is not created here, so writing the file must fail.
    const fs::path pdf = dataHome() / "missing-folder" / "certificate.pdf";
    try {
        autocal::writeCertificate(pdf, sample::passedRun());
        // Reached only when nothing was thrown, so a certificate lost in silence fails the test.
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(contains(e.what(), pdf.string())) << e.what();
    }
}

// A draft says so on every page and in place of the signature; the approved certificate names
// its signatory and the date instead, with no draft mark left. An older record's name to
// authorise shows on its draft, never as an approval.
TEST_F(Certificates, ADraftIsMarkedUntilApproved)
{
    auto record = sample::failedRun();
    // The text on each channel pushes the certificate onto a second page, which the page checks
    // below depend on.
    for (auto &c : record.result.channels)
        c.diagnosis = "Channel " + std::to_string(c.channel) + ": the output swings as in 0-10V; set the range switches.";
    // No approval makes a draft, whatever authorisedBy says; the older record's name may appear
    // only in the draft's own sentence. markedPages tells whether the mark must stand on each page
    // or on none.
    const struct {
        const char *name;
        std::optional<autocal::CertificateApproval> approval;
        std::string authorisedBy;
        std::vector<std::string> parts;
        std::vector<std::string> absent;
        bool markedPages;
    } cases[] = {
        {"draft", std::nullopt, "", {"DRAFT - not approved: no certificate until a signatory"}, {"Approved by"}, true},
        {"draft of an older record", std::nullopt, "Lena Voss",
         {"approves it. Named at the run to authorise it: Lena Voss."}, {"Approved by"}, true},
        {"approved", autocal::CertificateApproval{"Grace Hopper", "2026-12-17"}, "",
         {"Approved by Grace Hopper on 2026-12-17", "Signed digitally with Grace Hopper's key"}, {"DRAFT"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is shared by the cases, so this is set in each one and an earlier name cannot
        // carry over.
        record.info.authorisedBy = c.authorisedBy;
        const fs::path pdf = dataHome() / "certificate.pdf";
        {
            // certificatePdf returns the bytes, and the test writes them itself so that it can
            // pass the approval. Binary mode keeps them unaltered, and the temporary stream closes
            // at the end of the statement, before the file is read.
            std::ofstream(pdf, std::ios::binary) << autocal::certificatePdf(record, c.approval);
        }
        const std::string text = squeezed(pdfText(pdf));
        expectParts(text, c.parts);
        for (const std::string &part : c.absent)
            EXPECT_FALSE(contains(text, part)) << part;
        const int pages = pdfPages(pdf);
        ASSERT_GE(pages, 2);
        // An equality instead of a plain check, so the approved certificate must lack the mark on
        // every page; the mark is looked for right after the page's number and the page count.
        for (int page = 1; page <= pages; ++page)
            EXPECT_EQ(contains(squeezed(pdfPageText(pdf, page)), "page " + std::to_string(page) + " of " +
                                                                     std::to_string(pages) + " \u00b7 DRAFT - not approved"),
                      c.markedPages)
                << page;
    }
}
