#include "app/calculation/CalculateCore.h"
