/* A stand-in for the driver library under its own file name, for the supporter's set-up: the
 * card count comes from FAKE_VELDRV_NUM_CARDS (any integer, negative too). Built with
 * FAKE_DRIVER_INCOMPLETE it lacks GetNumCards and WDGPet, like an outdated library. */
#include <stdint.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))
#define STUB(name) EXPORT uint32_t name(void) { return 0; }

static int getNumCardsCalls;

/* How often GetNumCards has run, for tests that check whether the driver was asked. */
EXPORT int FakeGetNumCardsCalls(void) { return getNumCardsCalls; }

#ifndef FAKE_DRIVER_INCOMPLETE
EXPORT int32_t GetNumCards(void)
{
    const char *count = getenv("FAKE_VELDRV_NUM_CARDS");
    ++getNumCardsCalls;
    return count ? (int32_t)strtol(count, NULL, 10) : 0;
}
STUB(WDGPet)
#endif

STUB(QueryCardInfo) STUB(QueryBARBase) STUB(WaitForIRQ) STUB(COSWaitForIRQ) STUB(WDGHandleIRQ)
STUB(AbortRequest) STUB(CloseCard) STUB(WDGInit) STUB(WDGSetTimeout) STUB(WDGSetResetDuration)
STUB(WDGReadTemp) STUB(WDGReadStatus) STUB(WDGStart) STUB(WDGStop) STUB(EmergencyReboot)
STUB(InPortB) STUB(OutPortB) STUB(InPort) STUB(OutPort) STUB(InPortL) STUB(OutPortL)
STUB(InPortDWord) STUB(OutPortDWord) STUB(RelInPortB) STUB(RelOutPortB) STUB(RelInPort)
STUB(RelOutPort) STUB(RelInPortL) STUB(RelOutPortL) STUB(RelInPortDWord) STUB(RelOutPortDWord)
