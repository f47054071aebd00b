// The recorder's common headers and the test framework's, for the test executables.
#pragma once
#include "recorder_pch.h"

#include <QProcess>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
