#include "PlaceholderWindow.h"

int main(int argc, char **argv)
{
    return runPlaceholderWindow(argc, argv, QStringLiteral("Kordel Calibration Utility"));
}
