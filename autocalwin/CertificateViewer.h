// A certificate opened in the desktop's viewer for PDF files, from the Automatic and History
// windows alike.
#pragma once

#include <filesystem>

class QWidget;

// Opens pdf; when no viewer can be started, an error box over parent names the file instead.
void OpenCertificate(QWidget *parent, const std::filesystem::path &pdf);
