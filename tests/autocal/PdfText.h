// A certificate's text and page count as a reader gets them, through poppler's tools.
#pragma once

#include "Contains.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <regex>
#include <string>

inline std::string pdfText(const std::filesystem::path &pdf, const QStringList &options = {})
{
    QProcess process;
    process.start("pdftotext", QStringList{"-layout"} + options + QStringList{QString::fromStdString(pdf.string()), "-"});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// One page's text, pages counted from 1.
inline std::string pdfPageText(const std::filesystem::path &pdf, int page)
{
    return pdfText(pdf, {"-f", QString::number(page), "-l", QString::number(page)});
}

inline int pdfPages(const std::filesystem::path &pdf)
{
    QProcess process;
    process.start("pdfinfo", {QString::fromStdString(pdf.string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    std::smatch m;
    const std::string info = process.readAllStandardOutput().toStdString();
    return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}


// pdftotext lays words out with runs of spaces and line breaks.
inline std::string squeezed(std::string text)
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}
