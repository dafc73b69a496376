// The details of a run as typed in the automatic calibration window (integration time, people,
// ambient conditions), read and checked before the run starts, as plain functions.
#pragma once

#include "Record.h"

#include <QString>

#include <optional>
#include <string>

struct RunFieldTexts
{
    QString nplc;
    QString operatorName;
    QString temperature;  // empty: not recorded
    QString humidity;     // likewise
};

enum class RunField { Nplc, Operator, Temperature, Humidity };

struct RunDetails
{
    double nplc = 1; // [power-line cycles]
    std::string operatorName;
    autocal::Environment environment;
};

struct RunFieldsRead
{
    std::optional<RunDetails> details; // nothing when a field is wrong
    RunField field = RunField::Nplc;   // the first wrong field
    QString problem;                   // what is wrong with it, as a sentence
};

RunFieldsRead ReadRunFields(const RunFieldTexts &texts);
