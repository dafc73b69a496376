/* A driver library that lacks most entry points, for the run-time binding tests. */
#include <stdint.h>

int32_t GetNumCards(void) { return 3; }
uint32_t QueryCardInfo(int32_t card, uint32_t *deviceId, uint32_t *base, uint32_t *nameSize, char *name)
{
    (void)card, (void)deviceId, (void)base, (void)nameSize, (void)name;
    return 0;
}
uint16_t InPortB(uint32_t port)
{
    (void)port;
    return 0xFF;
}
