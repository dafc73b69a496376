/*
 * Fills the window's service table with the real calibration engine, meter access and search, and
 * the step that writes a finished run's record and names its certificate.
 */
#include "AutoCalServices.h"

#include "CardLookup.h"
#include "CardList.h"
#include "Record.h"

#include <chrono>

AutoCalWindow::Services DefaultAutoCalServices()
{
    AutoCalWindow::Services services;
    services.engine = autocal::runCalibration;
    services.openMeter = [](const std::string &resource, meter::ReadingSource ask) {
        meter::MeterOptions options;
        options.manualReadings = std::move(ask);
        return meter::openMeter(resource, options);
    };
    services.findMeters = [] { return meter::findMeters(std::chrono::seconds(2)); };
    services.keepRecord = [](const autocal::RunResult &result,
                             autocal::RecordInfo info) -> std::optional<AutoCalWindow::Services::Certificate> {
        // Without a history there is nothing to write the record to, so no certificate comes back.
        if (!result.history)
            return std::nullopt;
        const uint32_t deviceId = result.spec.deviceId;
        info.programVersion = PROJECT_VERSION;
        info.cardModel = cardmodel::cardModel(deviceId, ChannelCount(deviceId));
        if (const std::optional<cardmodel::FoundCard> card = cardmodel::cardAt(result.spec.cardBase))
            info.pciSlot = card->pciSlot;
        info.certificateNumber = autocal::certificateNumber(*result.history);
        // The number has to be in info before the record is written. writeRecord hands info back,
        // and the certificate is named from that returned copy.
        info = autocal::writeRecord(*result.history, result, info);
        return AutoCalWindow::Services::Certificate{info.certificateNumber, result.history->folder / "certificate.pdf"};
    };
    return services;
}
