/*
 * veldrv.h - C interface of the driver library for the Kordel family of
 * multi-channel analog-output PCI Express cards (libveldrv.so.1).
 *
 * Cards are numbered from 0 to GetNumCards() - 1. Ports are absolute I/O
 * addresses: a card base from QueryCardInfo or QueryBARBase plus an offset
 * below 256. The "Rel" operations take a card index and an offset from that
 * card's base (the one QueryCardInfo reports).
 *
 * All calls are synchronous and meant for one thread at a time.
 *
 * The backend is chosen once, at the first call, by the environment variable
 * VELDRV_BACKEND: unset or "sim" is the simulated card set (VELDRV_SIM_CARDS,
 * VELDRV_SIM_DIR); "pci" the cards in the machine, found by the vendor
 * identifier in VELDRV_PCI_VENDOR (hexadecimal) and reached through their
 * sysfs port files, the base being BAR 2; any other name gives no cards.
 * VELDRV_TRACE=FILE appends one line per port access to FILE.
 *
 * Whatever keeps a card or the simulator's state from being used is reported
 * in one line on standard error; veldrv_messages returns the same lines for
 * programs whose users never see standard error.
 */
#ifndef VELDRV_H
#define VELDRV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  define VELDRV_API __declspec(dllexport)
#else
#  define VELDRV_API __attribute__((visibility("default")))
#endif

/* Result of the interrupt and watchdog operations, which no backend supports:
 * they return it at once, never block and touch no output argument. */
#define VELDRV_NOT_SUPPORTED 0xFFFFFFFFu

/* ---- Cards ------------------------------------------------------------ */

/* Number of cards the library knows; 0 when there are none. */
VELDRV_API int32_t GetNumCards(void);

/* Fills *deviceId and *base (the card's I/O base) for a card index below the
 * count and returns non-zero; returns 0 and leaves the outputs alone
 * otherwise. nameSize and name may be null. With nameSize, the card's model
 * name is returned too: *nameSize gives the size of name in bytes (when name
 * is not null), the name is copied into it, cut short if need be and always
 * terminated with a zero byte, and *nameSize receives the size the whole
 * name needs, its terminating zero included. */
VELDRV_API uint32_t QueryCardInfo(int32_t card, uint32_t *deviceId, uint32_t *base,
                                  uint32_t *nameSize, char *name);

/* Fills *base with the I/O base of the card's BAR number bar and returns
 * non-zero; returns 0 for an unknown card or BAR. */
VELDRV_API uint32_t QueryBARBase(int32_t card, uint32_t bar, uint32_t *base);

/* Releases what the library holds for the card; returns 0. */
VELDRV_API uint32_t CloseCard(int32_t card);

/* ---- Interrupts and watchdog: VELDRV_NOT_SUPPORTED ------------------- */

VELDRV_API uint32_t WaitForIRQ(int32_t card, uint32_t timeoutMs);
VELDRV_API uint32_t COSWaitForIRQ(int32_t card, uint32_t timeoutMs);
VELDRV_API uint32_t WDGHandleIRQ(int32_t card);
VELDRV_API uint32_t AbortRequest(int32_t card);
VELDRV_API uint32_t WDGInit(int32_t card);
VELDRV_API uint32_t WDGSetTimeout(int32_t card, uint32_t milliseconds);
VELDRV_API uint32_t WDGSetResetDuration(int32_t card, uint32_t milliseconds);
VELDRV_API uint32_t WDGPet(int32_t card);
VELDRV_API uint32_t WDGReadTemp(int32_t card, int32_t *tenthsCelsius);
VELDRV_API uint32_t WDGReadStatus(int32_t card, uint32_t *status);
VELDRV_API uint32_t WDGStart(int32_t card);
VELDRV_API uint32_t WDGStop(int32_t card);
VELDRV_API uint32_t EmergencyReboot(void);

/* ---- Absolute ports ---------------------------------------------------- */
/* B: 8 bits; no suffix: 16 bits; L and DWord: 32 bits (two names for the
 * same access). Wider accesses are little-endian: the byte at port is the
 * lowest. Reads return the value zero-extended; a port no card decodes reads
 * all ones (0xFF per byte). Writes return 0; a write to a port no card
 * decodes is ignored. */

VELDRV_API uint16_t InPortB(uint32_t port);
VELDRV_API uint16_t OutPortB(uint32_t port, uint8_t value);
VELDRV_API uint16_t InPort(uint32_t port);
VELDRV_API uint16_t OutPort(uint32_t port, uint16_t value);
VELDRV_API uint32_t InPortL(uint32_t port);
VELDRV_API uint32_t OutPortL(uint32_t port, uint32_t value);
VELDRV_API uint32_t InPortDWord(uint32_t port);
VELDRV_API uint32_t OutPortDWord(uint32_t port, uint32_t value);

/* ---- Ports relative to a card's base ------------------------------------ */
/* The same accesses at QueryCardInfo's base of the card plus offset. An
 * unknown card reads all ones and ignores writes. */

VELDRV_API uint16_t RelInPortB(int32_t card, uint32_t offset);
VELDRV_API uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value);
VELDRV_API uint16_t RelInPort(int32_t card, uint32_t offset);
VELDRV_API uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value);
VELDRV_API uint32_t RelInPortL(int32_t card, uint32_t offset);
VELDRV_API uint32_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value);
VELDRV_API uint32_t RelInPortDWord(int32_t card, uint32_t offset);
VELDRV_API uint32_t RelOutPortDWord(int32_t card, uint32_t offset, uint32_t value);

/* ---- Extensions of this library ----------------------------------------- */
/* Not part of the card maker's interface: programs look these up by name at
 * run time, so that they also run with an earlier library that lacks them. */

/* Where the card sits: its PCI address as the system names it, e.g.
 * "0000:03:00.0", copied into slot (when slot is not null and size is not 0),
 * cut short to size bytes if need be and always terminated with a zero byte.
 * Returns the size the whole address needs, its terminating zero included;
 * 0 for an unknown card, leaving slot alone. A simulated card sits in no
 * slot: its address is empty, and the call returns 1. */
VELDRV_API uint32_t veldrv_card_slot(int32_t card, char *slot, uint32_t size);

/* ---- Messages ---------------------------------------------------------- */

/* Every line the library has written on standard error since it was loaded:
 * why a card cannot be used (a missing setting, a port file it may not open,
 * kernel lockdown, ...) and what to do about it, or why the simulated cards
 * keep their state in memory. Each line ends with a line feed; the text is
 * zero-terminated and empty when there is nothing to say. The cards are set up
 * first, as GetNumCards does, so the reasons for a missing card are included.
 * The text belongs to the library and stays valid until the next call.
 * Programs look this function up by name at run time, so that they also run
 * with an earlier library that lacks it. */
VELDRV_API const char *veldrv_messages(void);

#ifdef __cplusplus
}
#endif

#endif /* VELDRV_H */
