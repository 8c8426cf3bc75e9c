#pragma once
// Everything of the rtl layer in one include.

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Separators.h"
