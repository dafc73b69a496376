// GoogleTest, which every test program includes.
#pragma once

#include <gtest/gtest.h>
