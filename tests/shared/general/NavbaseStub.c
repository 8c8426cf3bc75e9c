/* Entry points shaped like the ship-reference library's: input by reference, output by reference, a flag. */
#include <stdint.h>

void Ref_Pcomp_power(double* power, double* result, uint8_t flag) {
    *result = *power / 100.0 + (double)flag;
}
