/* An outside caller of the driver library, in plain C: loads libveldrv.so.1 by name with
 * dlopen, calls the six operations the programs use and checks the answers and the trace
 * they leave. Runs on its own simulated state in a fresh temporary directory. */
#define _POSIX_C_SOURCE 200809L
#include "veldrv.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Counts the checks that failed; check() prints one line for each check and main turns the count
   into the exit status. main first sets the environment, then loads the library, looks up its
   functions and calls them in a fixed order. That order matters, because the trace is afterwards
   compared line by line with the port accesses made. At the end the files are deleted by name so
   that the directory can go. */
static int failures = 0;

static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

int main(void)
{
    char directory[] = "/tmp/veldrv-c-client-XXXXXX";
    if (!mkdtemp(directory)) {
        perror("mkdtemp");
        return 1;
    }
    char trace[256], block[256], live[256];
    snprintf(trace, sizeof trace, "%s/trace", directory);
    /* Set before the library is loaded, so the settings are there however early it reads them. */
    setenv("VELDRV_SIM_DIR", directory, 1);
    setenv("VELDRV_TRACE", trace, 1);
    /* An inherited list of cards or another backend would break the checks on the two default
       cards. */
    unsetenv("VELDRV_SIM_CARDS");
    unsetenv("VELDRV_BACKEND");

    /* RTLD_NOW resolves the library's own symbols at once, so an unresolved function fails here
       and not in the middle of the checks. */
    void *library = dlopen("libveldrv.so.1", RTLD_NOW);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    /* dlsym returns an untyped pointer, so nothing compares these signatures with the library;
       each cast must match the exported function exactly. */
    int32_t (*getNumCards)(void) = (int32_t(*)(void))dlsym(library, "GetNumCards");
    uint32_t (*queryCardInfo)(int32_t, uint32_t *, uint32_t *, uint32_t *, char *) =
        (uint32_t(*)(int32_t, uint32_t *, uint32_t *, uint32_t *, char *))dlsym(library, "QueryCardInfo");
    uint32_t (*queryBARBase)(int32_t, uint32_t, uint32_t *) =
        (uint32_t(*)(int32_t, uint32_t, uint32_t *))dlsym(library, "QueryBARBase");
    uint16_t (*inPortB)(uint32_t) = (uint16_t(*)(uint32_t))dlsym(library, "InPortB");
    uint16_t (*outPortB)(uint32_t, uint8_t) = (uint16_t(*)(uint32_t, uint8_t))dlsym(library, "OutPortB");
    uint16_t (*outPort)(uint32_t, uint16_t) = (uint16_t(*)(uint32_t, uint16_t))dlsym(library, "OutPort");
    check(getNumCards && queryCardInfo && queryBARBase && inPortB && outPortB && outPort, "six entry points found");
    /* Calling an entry point that was not found would crash, so the test ends here. */
    if (failures)
        return 1;

    check(getNumCards() == 2, "GetNumCards gives the two default cards");
    uint32_t id = 0, base = 0, bar = 0;
    /* A result other than 0 means the card exists. NULL is passed for the two answers not wanted. */
    check(queryCardInfo(0, &id, &base, NULL, NULL) != 0 && id == 0x48F0 && base == 0xE800, "card 0 is 48F0 at E800");
    check(queryCardInfo(1, &id, &base, NULL, NULL) != 0 && id == 0x48E8 && base == 0xD800, "card 1 is 48E8 at D800");
    check(queryCardInfo(2, &id, &base, NULL, NULL) == 0, "no card 2");
    check(queryBARBase(0, 3, &bar) != 0 && bar == 0xE400, "BAR 3 of card 0 at E400");
    /* && works from left to right, so E80F is read before E80A, and the trace is expected to show
       them in that order. */
    check(inPortB(0xE80F) == 0x5A && inPortB(0xE80A) == 0x80, "status bytes");
    outPortB(0xE4F2, 0x06);
    check(inPortB(0xE4F2) == 0x06, "range register written and read back");
    outPort(0xE804, 0x0FF0);

    FILE *file = fopen(trace, "r");
    /* Room for eight lines where five are expected, so that surplus lines are counted and fail the
       check. */
    char lines[8][64];
    int count = 0;
    while (file && count < 8 && fgets(lines[count], sizeof lines[count], file))
        ++count;
    if (file)
        fclose(file);
    const char *expected[] = {" inb E80F 5A\n", " inb E80A 80\n", " outb E4F2 06\n", " inb E4F2 06\n",
                              " outw E804 0FF0\n"};
    check(count == 5, "five lines in the trace");
    for (int i = 0; i < count && i < 5; ++i) {
        /* What stands before the first space of a trace line is not compared. The expected strings
           begin with that space, and + 1 drops it from the printed label. */
        const char *rest = strchr(lines[i], ' ');
        check(rest && strcmp(rest, expected[i]) == 0, expected[i] + 1);
    }

    snprintf(block, sizeof block, "%s/card-E800.bin", directory);
    check(access(block, F_OK) == 0, "calibration block file created");
    /* rmdir removes only an empty directory, so a further file left by the library must be added
       to this list. */
    const char *names[] = {"card-E800.bin", "card-E800.live", "card-D800.bin", "card-D800.live", "trace"};
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
        snprintf(live, sizeof live, "%s/%s", directory, names[i]);
        unlink(live);
    }
    rmdir(directory);
    printf("%s\n", failures ? "FAILED" : "PASSED");
    return failures ? 1 : 0;
}
