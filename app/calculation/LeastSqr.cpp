#include "app/calculation/LeastSqr.h"
