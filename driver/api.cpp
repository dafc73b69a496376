// Placeholder until the simulated backend lands: no cards, undecoded ports.
#include "veldrv.h"

extern "C" {
int32_t GetNumCards(void) { return 0; }
uint32_t QueryCardInfo(int32_t, uint32_t *, uint32_t *, uint32_t *, char *) { return 0; }
uint32_t QueryBARBase(int32_t, uint32_t, uint32_t *) { return 0; }
uint32_t CloseCard(int32_t) { return 0; }
uint32_t WaitForIRQ(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t COSWaitForIRQ(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGHandleIRQ(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t AbortRequest(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGInit(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGSetTimeout(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGSetResetDuration(int32_t, uint32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGPet(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGReadTemp(int32_t, int32_t *) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGReadStatus(int32_t, uint32_t *) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGStart(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t WDGStop(int32_t) { return VELDRV_NOT_SUPPORTED; }
uint32_t EmergencyReboot(void) { return VELDRV_NOT_SUPPORTED; }
uint16_t InPortB(uint32_t) { return 0xFF; }
uint16_t OutPortB(uint32_t, uint8_t) { return 0; }
uint16_t InPort(uint32_t) { return 0xFFFF; }
uint16_t OutPort(uint32_t, uint16_t) { return 0; }
uint32_t InPortL(uint32_t) { return 0xFFFFFFFFu; }
uint32_t OutPortL(uint32_t, uint32_t) { return 0; }
uint32_t InPortDWord(uint32_t) { return 0xFFFFFFFFu; }
uint32_t OutPortDWord(uint32_t, uint32_t) { return 0; }
uint16_t RelInPortB(int32_t, uint32_t) { return 0xFF; }
uint16_t RelOutPortB(int32_t, uint32_t, uint8_t) { return 0; }
uint16_t RelInPort(int32_t, uint32_t) { return 0xFFFF; }
uint16_t RelOutPort(int32_t, uint32_t, uint16_t) { return 0; }
uint32_t RelInPortL(int32_t, uint32_t) { return 0xFFFFFFFFu; }
uint32_t RelOutPortL(int32_t, uint32_t, uint32_t) { return 0; }
uint32_t RelInPortDWord(int32_t, uint32_t) { return 0xFFFFFFFFu; }
uint32_t RelOutPortDWord(int32_t, uint32_t, uint32_t) { return 0; }
}
